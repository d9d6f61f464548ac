// The save-file dialog: a stand-in chooser program first on a temporary PATH (its argument
// vector, its answer, its cancel), and the on-screen dialog where there is none.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/input/input.h"
#include "platform/input/input_testing.h"
#include "platform/text/text.h"
#include "platform/time/time.h"
#include "platform/window/window.h"
#include "platform/window/window_testing.h"
#include "tests/support/pinned_fonts.h"

namespace {

namespace fs = std::filesystem;

// Runs plat::file_dialog against two choosers: a shell script named zenity in a private PATH
// folder and, when a test writes no such script, the headless on-screen dialog driven by timed key
// events. SetUp builds the folder, the PATH, a virtual clock and an owner window, and TearDown
// undoes them. A test prepares the script, or the key events and box answers, before it calls
// file_dialog, which blocks until the choice is made. The checks then use the returned path, the
// recorded boxes and files read back byte for byte here, NULs included.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Changes state that belongs to the whole process, such as PATH, the clock and the chooser switch,
// so whatever SetUp turns on needs its counterpart in TearDown.
class FileDialog : public ::testing::Test {
 protected:
  // Holds bin/ with the script, args.bin with the arguments it received, and the files that the
  // tests offer for saving.
  fs::path dir;
  // PATH as it was before the test, put back in TearDown.
  std::string old_path;
  plat::WindowHandle window = nullptr;

  // Static, so that it can serve as the window procedure of the class registered in SetUp.
  static plat::LResult plain(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::def_window_proc(w, m, wp, lp);
  }

  void SetUp() override {
    testenv::pin_fontconfig();
    ASSERT_TRUE(plat::set_backend(plat::Backend::headless));
    // Key events are scheduled against tick_count_ms, so a virtual clock keeps their timing
    // independent of the machine's speed.
    plat::use_virtual_clock(true);
    plat::headless_reset_input();
    plat::headless_clear_message_boxes();
    // The process id keeps test programs that run at the same time out of each other's folders.
    // The removal below clears what an earlier process with the same id may have left.
    dir = fs::temp_directory_path() / ("filedialog_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    const char* p = std::getenv("PATH");
    old_path = p ? p : "";
    // Only the stand-in can be found.
    setenv("PATH", (dir / "bin").c_str(), 1);
    // Has to be switched on for the headless backend to run a chooser program; TearDown switches
    // it off again for other tests.
    plat::headless_use_file_chooser_programs(true);
    plat::WindowClass wc;
    wc.proc = plain;
    wc.name = "FileDialogTestWindow";
    plat::register_class(wc);
    plat::CreateStruct cs;
    cs.class_name = wc.name;
    cs.style = plat::WS_POPUP | plat::WS_VISIBLE;
    cs.cx = 640;
    cs.cy = 480;
    window = plat::create_window(cs);
    ASSERT_NE(window, nullptr);
    plat::headless_set_focus(window);
    std::vector<uint32_t> frame(640 * 480, 0x00202020);
    // The pitch is in bytes: 640 pixels of 4 bytes make 2560. The owner thus has a picture of its
    // own before a dialog is shown over it.
    plat::present_frame(window, frame.data(), 640, 480, 640 * 4, 0, 0, 640, 480);
  }

  // Runs even when an ASSERT ended the test body or SetUp early, so the process-wide settings are
  // restored on those paths too.
  void TearDown() override {
    plat::headless_use_file_chooser_programs(false);
    setenv("PATH", old_path.c_str(), 1);
    plat::headless_reset_input();
    plat::destroy_window(window);
    plat::Message m;
    // Drains the messages left by the destroyed window before the real clock returns.
    while (plat::peek_message(&m, true)) {
    }
    plat::use_virtual_clock(false);
    fs::remove_all(dir);
  }

  // A zenity that writes its arguments (NUL-terminated) to args.bin, prints `answer` and exits
  // with `code`.
  void FakeZenity(const std::string& answer, int code, const std::string& noise = "") {
    const fs::path script = dir / "bin" / "zenity";
    std::ofstream out(script);
    out << "#!/bin/sh\n";
    // What a desktop's toolkit tells the terminal about itself.
    if (!noise.empty()) out << "printf '%s\\n' '" << noise << "' >&2\n";
    // "$@" in double quotes keeps an argument with spaces in one piece. The answer stands in
    // single quotes, so "shot $1" is printed as it is; for the same reason an answer must not
    // contain a single quote itself.
    out
        << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << (dir / "args.bin").string()
        << "'\n"
        << "printf '%s\\n' '" << answer << "'\n"
        << "exit " << code << "\n";
    // Closed before it is run: the text has to be flushed to disk, and Linux can refuse to execute
    // a file that is still open for writing.
    out.close();
    // A file made by ofstream has no execute bit, and without one the script could not be started
    // from PATH.
    fs::permissions(script, fs::perms::owner_all);
  }

  // Splits args.bin at its NULs, relying on each argument being followed by one. For "--save" and
  // a NUL at the start, z is 6, the piece is the first six bytes and the next search begins at 7.
  // An empty argument comes out as an empty string.
  std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    std::string all = slurp(dir / "args.bin");
    size_t i = 0;
    while (i < all.size()) {
      size_t z = all.find('\0', i);
      args.push_back(all.substr(i, z - i));
      i = z + 1;
    }
    return args;
  }

  // Quotes, dollar signs, spaces and an apostrophe are there on purpose: a shell between the game
  // and the chooser would change them. Tests that need a path inside dir replace initial_name.
  plat::FileDialogRequest Request() {
    plat::FileDialogRequest r;
    r.owner = window;
    r.save = true;
    r.title = u"Save the \"photo\" of $HOME";
    r.filters = {{u"Pictures", u"*.png;*.jpg"}};
    r.default_ext = u"png";
    r.initial_name = u"/tmp/my photos/it's $x.png";
    r.overwrite_prompt = true;
    return r;
  }

  // Moves the times of a script from "since now" to the clock's own count, since the clock has
  // already advanced when a test runs a second script. With the clock at 1000, "at 20 key down
  // 0x1C" becomes "at 1020 key down 0x1C". Each line must begin with "at " and a number, because
  // the number is read from position 3 up to the next space.
  static void Script(const std::string& text) {
    std::string error;
    const uint32_t now = plat::tick_count_ms();
    std::string shifted;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      size_t sp = line.find(' ', 3);
      shifted += "at " + std::to_string(now + std::stoul(line.substr(3, sp - 3))) + line.substr(sp) + "\n";
    }
    // A fatal failure leaves just this helper; the calling test is marked as failed but carries
    // on.
    ASSERT_TRUE(plat::parse_input_script(shifted, &error)) << error;
  }
};

TEST_F(FileDialog, TheChoosersOwnMessagesStayOffTheGamesOutput) {
  FakeZenity("/tmp/shot.png", 0, "Gtk-Message: GtkDialog mapped without a transient parent");
  testing::internal::CaptureStderr();
  // Kept in a variable so that the capture ends before the first check, and a failing check's
  // message doesn't land in the captured text.
  const std::optional<std::string> path = plat::file_dialog(Request());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(path, std::optional<std::string>("/tmp/shot.png"));
  EXPECT_EQ(err.find("Gtk-Message"), std::string::npos) << err;
}

TEST_F(FileDialog, TheChooserGetsItsArgumentsUnchangedAndItsAnswerGetsTheDefaultExtension) {
  // The answer has a space, a dollar sign and no extension, so the returned path shows both that
  // nothing was expanded and that ".png" was added.
  FakeZenity("/tmp/out dir/shot $1", 0);
  EXPECT_EQ(plat::file_dialog(Request()), std::optional<std::string>("/tmp/out dir/shot $1.png"));
  const std::vector<std::string> expected = {
      "--file-selection", "--save", "--confirm-overwrite",
      "--title=Save the \"photo\" of $HOME", "--filename=/tmp/my photos/it's $x.png",
      "--file-filter=Pictures | *.png *.jpg"};
  // Compares order as well as content. The filter's semicolon list has become a list with spaces,
  // and the proposed name, which already ends in .png, gets no second extension.
  EXPECT_EQ(Arguments(), expected);
}

TEST_F(FileDialog, TheChoosersExitOneIsCancel) {
  // The script still prints a path, so the exit code has to outweigh the output.
  FakeZenity("/tmp/never.png", 1);
  EXPECT_EQ(plat::file_dialog(Request()), std::nullopt);
  // No on-screen dialog was cancelled either: cancelling in the chooser must not open the
  // fallback.
  EXPECT_TRUE(plat::headless_cancelled_dialogs().empty());
}

TEST_F(FileDialog, WithoutAChooserTheOnScreenDialogProposesThePath) {
  // No script is written here, so the folder on PATH is empty. The proposed name has no extension,
  // and the accepted path gains ".png".
  const std::string path = (dir / "new shot").string();
  plat::FileDialogRequest r = Request();
  r.initial_name = plat::utf8_to_utf16(path);
  uint64_t before = plat::presented_frame_count(window);
  Script("at 20 key down 0x1C\nat 30 key up 0x1C\n");
  EXPECT_EQ(plat::file_dialog(r), std::optional<std::string>(path + ".png"));
  // At least two more frames than before the call.
  EXPECT_GT(plat::presented_frame_count(window), before + 1) << "the dialog was shown";
  // The proposed file doesn't exist, so no question about replacing it is asked.
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

TEST_F(FileDialog, ReplacingAnExistingFileAsksFirst) {
  const std::string path = (dir / "old.png").string();
  // The temporary stream is closed at the end of this statement, so the file and its content exist
  // before the dialog looks for it.
  std::ofstream(path) << "kept";
  plat::FileDialogRequest r = Request();
  r.initial_name = plat::utf8_to_utf16(path);
  // No: the dialog stays and Escape then cancels it; Yes: the path is taken.
  plat::headless_queue_message_box_answers({plat::IDNO});
  Script("at 20 key down 0x1C\nat 30 key up 0x1C\nat 60 key down 0x01\nat 70 key up 0x01\n");
  EXPECT_EQ(plat::file_dialog(r), std::nullopt);
  ASSERT_EQ(plat::headless_message_boxes().size(), 1u);
  // The low four bits of the type hold the button set; the mask drops icon flags.
  EXPECT_EQ(plat::headless_message_boxes()[0].type & 0xF, plat::MB_YESNO);
  plat::headless_queue_message_box_answers({plat::IDYES});
  Script("at 20 key down 0x1C\nat 30 key up 0x1C\n");
  EXPECT_EQ(plat::file_dialog(r), std::optional<std::string>(path));
  // Accepting a path writes nothing: the file keeps its content even after Yes.
  EXPECT_EQ(slurp(path), "kept");
}

// The on-screen dialog and its question speak the words the program gives: its title when the
// caller has none, the question and the question's buttons.
TEST_F(FileDialog, TheOnScreenDialogAndItsQuestionSpeakTheWordsGiven) {
  plat::DialogWords words;
  words.save_title = u"名前を付けて保存";
  words.replace = u"%s は既にあります。\n上書きしますか？";
  words.yes = u"はい";
  words.no = u"いいえ";
  plat::set_dialog_words(words);
  const std::string path = (dir / "old.png").string();
  std::ofstream(path) << "kept";
  plat::FileDialogRequest r = Request();
  r.title.clear();
  r.initial_name = plat::utf8_to_utf16(path);
  // Enter asks the question, No keeps the dialog, and the script's end cancels it.
  plat::headless_queue_message_box_answers({plat::IDNO});
  Script("at 20 key down 0x1C\nat 30 key up 0x1C\n");
  EXPECT_EQ(plat::file_dialog(r), std::nullopt);
  // The words outlast a single dialog, so the defaults are put back before the checks, one of
  // which could end the test early.
  plat::set_dialog_words(plat::DialogWords());
  const auto boxes = plat::headless_message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The %s of the question has been replaced by the full path.
  EXPECT_EQ(boxes[0].text, plat::utf8_to_utf16(path) + u" は既にあります。\n上書きしますか？");
  EXPECT_EQ(boxes[0].caption, u"名前を付けて保存");
  EXPECT_EQ(boxes[0].buttons, (std::vector<std::u16string>{u"はい", u"いいえ"}));
  EXPECT_EQ(plat::headless_cancelled_dialogs(), std::vector<std::u16string>{u"名前を付けて保存"});
}

}  // namespace
