// The in-process game: sandbox set-up, the frame step on the virtual clock, input and readers.
#include "tests/support/in_process_game.h"

#include <sstream>

#include "platform/audio/audio.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/input/input_testing.h"
#include "platform/text/text.h"
#include "platform/time/time.h"
#include "platform/window/window.h"
#include "platform/window/window_testing.h"
#include "screens/game_parts.h"
#include "screens/title.h"
#include "tests/support/game_script.h"

namespace testenv {

namespace {

// Runs the game's application object inside the test process, on the headless backend and a
// virtual clock that the test moves. The constructor changes process-wide state (environment,
// working folder, clock, audio, application pointer) and the destructor takes the game down in a
// fixed order, so two of these objects must not be alive together. After start(), step() does one
// update, lets the drawing finish, empties the message queue and advances the clock; run_until(),
// click(), key() and tap() are built on it. The readers look at the live application between
// steps.
constexpr int kHold = GameScript::kHoldFrames;
constexpr char kMainWindowClass[] = "KMWndClassU";

std::string utf8(const char16_t* s) { return s ? plat::utf16_to_utf8(s) : std::string(); }

std::string rect_text(const plat::Rect& r) {
  std::ostringstream s;
  s << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
  return s.str();
}

}  // namespace

// old_cwd_ is read in the initializer list, before the body moves the process into the install
// folder; the destructor returns there.
InProcessGame::InProcessGame(Sandbox& box) : box_(box), old_cwd_(std::filesystem::current_path()) {
  // Kept in env_ so that the settings last as long as this object, and made before the application
  // object, which may read them.
  for (const auto& [name, value] : box.environment())
    env_.push_back(std::make_unique<ScopedEnv>(name.c_str(), value.c_str()));
  env_.push_back(std::make_unique<ScopedEnv>("QUILLON_BACKEND", "headless"));
  env_.push_back(std::make_unique<ScopedEnv>("TZ", "UTC"));
  plat::set_backend(plat::Backend::headless);
  plat::use_virtual_clock(true);
  // The test's thread sets the pace, as the game thread of a headless run does: a sound's
  // streaming thread waiting for its next half would otherwise move the clock by seconds.
  plat::set_clock_driver(true);
  // Boxes and input are global to the process, so what an earlier game left is dropped before this
  // one begins.
  plat::headless_clear_message_boxes();
  plat::headless_reset_input();
  old_displays_ = plat::displays();
  plat::AudioConfig audio;
  audio.backend = plat::AudioBackend::Null;
  plat::configure_audio(audio);
  // Done before the application object is made, so that relative paths lead into the sandbox's
  // install from its construction on.
  std::filesystem::current_path(box.install());
  app_ = std::make_unique<CQuillon>();
  // Every frame drawn, as the tests written against this object expect of its frames' pace;
  // a test of the frames left out as unchanged switches that on.
  app_->composer().SetReuseUnchangedFrames(false);
  SetApp(app_.get());
  AttachGameParts(*app_);
}

InProcessGame::~InProcessGame() {
  // A frame still being drawn has to end before the window it is drawn for goes away.
  app_->drawGate.AwaitFrameEnd();
  // The window goes first, as at the program's end: its procedure cleans up the application.
  if (plat::WindowHandle w = app_->mainWindow; w && plat::is_window(w)) plat::destroy_window(w);
  // A process registers the main window's class once; the next application object of this
  // process registers it again.
  plat::unregister_class(kMainWindowClass);
  // The window's end posts the quit message; left in the queue, it would end the next game of
  // this process at its first frame.
  for (plat::Message m; plat::peek_message(&m, true);) {
  }
  // Destroying the window and emptying the queue can run game code, so drawing is waited for again
  // before the draw thread stops and the application is freed.
  app_->drawGate.AwaitFrameEnd();
  app_->composer().StopDrawThread();
  // Cleared before the object is deleted, so that the global pointer does not outlast it.
  SetApp(nullptr);
  app_.reset();
  // A test may have changed the displays or asked for window or GPU failures; these are reset
  // whether it did or not, so that the next test in this process does not inherit them.
  plat::headless_set_displays(old_displays_);
  plat::headless_fail_window_creation(0);
  plat::gpu::clear_injected_failures();
  plat::configure_audio(plat::AudioConfig());
  plat::headless_reset_input();
  plat::headless_clear_message_boxes();
  plat::set_clock_driver(false);
  plat::use_virtual_clock(false);
  std::filesystem::current_path(old_cwd_);
}

bool InProcessGame::start() {
  started_ = app_->InitInstance(nullptr, nullptr, const_cast<char*>(""), 1);
  return started_;
}

// Stops early once the game is quitting, so fewer frames than asked for may run.
void InProcessGame::step(int frames) {
  for (int i = 0; i < frames && !app_->IsQuitting(); ++i) {
    app_->UpdateGameStage();
    // Unless a test wants draws to overlap, the frame is complete before messages are handled and
    // the clock moves, so last_frame() after a step does not race with the drawing.
    if (!overlapped_draws_) app_->drawGate.AwaitFrameEnd();
    while (!app_->IsQuitting() && app_->PumpPeekMessage()) {
    }
    // The clock moves after the update, so everything within one frame sees the same virtual time.
    plat::advance_clock_ms(kFrameMs);
  }
}

::testing::AssertionResult InProcessGame::run_to_title_menu(int max_frames) {
  // Sub-states are stored for each stage separately, so the title's value alone would not tell
  // that the title is the current stage.
  return run_until(
      [&] { return stage() == kStageTitle && sub_state(kStageTitle) == kTitleMainMenu; },
      max_frames);
}

::testing::AssertionResult InProcessGame::run_until(const std::function<bool()>& condition,
                                                    int max_frames) {
  // The condition is tested once more than frames are stepped: a limit of 2 gives test, step,
  // test, step, test, and a limit of 0 tests without stepping. It is tested before the quit check,
  // so a condition met on the quitting frame still succeeds.
  for (int i = 0; i <= max_frames; ++i) {
    if (condition()) return ::testing::AssertionSuccess();
    if (i == max_frames || app_->IsQuitting()) break;
    step();
  }
  return ::testing::AssertionFailure()
         << "the condition did not hold within " << max_frames << " frames (tick "
         << app_->GetTick() << (app_->IsQuitting() ? ", quitting" : "") << ")\n"
         << dump();
}

void InProcessGame::pointer(int x, int y) {
  app_->input().WarpPointer(x, y);
}

void InProcessGame::button(int button, bool down) { plat::headless_mouse_button(button, down); }

// Ends on the release without a step after it, unlike key() and tap(); the caller has to step
// before the game can react to the click.
void InProcessGame::click(int x, int y) {
  pointer(x, y);
  step(kHold);
  button(0, true);
  step(kHold);
  button(0, false);
}

void InProcessGame::key_down(const std::string& name) {
  // An unknown name fails the test inside key_scan_code(), and code 0 is sent.
  plat::headless_key(key_scan_code(name), true);
}

void InProcessGame::key_up(const std::string& name) {
  plat::headless_key(key_scan_code(name), false);
}

void InProcessGame::key(const std::string& name) {
  key_down(name);
  step(kHold);
  key_up(name);
  step(kHold);
}

// Both events carry contact number 1, so the release belongs to the same touch as the press.
void InProcessGame::tap(int x, int y) {
  plat::headless_touch(plat::TouchKind::down, 1, x, y);
  step(kHold);
  plat::headless_touch(plat::TouchKind::up, 1, x, y);
  step(kHold);
}

void InProcessGame::push_stage(int32_t stage) { app_->PushGameStage(stage); }

int32_t InProcessGame::sub_state(int32_t stage) const {
  // A stage outside the table gives -1 instead of reading past its ends.
  return stage >= 0 && stage < kStageCount ? app_->game.subState[stage] : -1;
}

std::string InProcessGame::top_context() const {
  return app_->buttons.GetDepth() ? app_->buttons.GetTopContextName() : "";
}

// The records are copied, so the list stays usable after later steps change the buttons. With no
// context open it is empty.
std::vector<ButtonRecord> InProcessGame::top_buttons() const {
  std::vector<ButtonRecord> out;
  if (app_->buttons.GetDepth())
    app_->buttons.ForEachTopButton([&](const ButtonRecord& b) { out.push_back(b); });
  return out;
}

// Lists the used entries of the first table, then those of the second, in index order. The index
// is the place in the table, so unused entries leave gaps in the numbering.
std::vector<SpriteView> InProcessGame::sprites() const {
  std::vector<SpriteView> out;
  for (int layer = 0; layer < 2; ++layer) {
    const Sprite* table = layer == 0 ? app_->sprites0 : app_->sprites1;
    for (int i = 0; i < kSpriteCount; ++i) {
      const Sprite& s = table[i];
      if (!s.used) continue;
      out.push_back({layer, i, s.kind, s.image, s.source, s.x, s.y, s.alpha,
                     utf8(s.text.GetString())});
    }
  }
  return out;
}

Frame InProcessGame::last_frame() const {
  Frame f;
  // Without a main window, as before a successful start() or after the window has closed, the
  // frame is returned as constructed.
  if (app_->mainWindow) plat::last_presented_frame(app_->mainWindow, f.pixels, f.width, f.height);
  return f;
}

std::string InProcessGame::dump() const {
  std::ostringstream s;
  s << "stage " << stage() << ", stack [";
  for (size_t i = 0; i < stage_stack().size(); ++i) s << (i ? " " : "") << stage_stack()[i];
  s << "], sub-states:";
  // Only sub-states other than 0 are listed, so a stage absent from the text is at 0.
  for (int st = 0; st < kStageCount; ++st)
    if (app_->game.subState[st]) s << " " << st << "=" << app_->game.subState[st];
  s << "\ncontexts " << context_depth() << ", top '" << top_context() << "' buttons:";
  for (const ButtonRecord& b : top_buttons())
    s << " " << b.id << "@" << rect_text(b.hit) << "/state " << b.state;
  s << "\nsprites:";
  for (const SpriteView& v : sprites()) {
    s << "\n  " << v.layer << ":" << v.index << " kind " << v.kind << " slot " << v.slot << " "
      << rect_text(v.source) << " at " << v.x << "," << v.y << " alpha " << v.alpha;
    if (!v.text.empty()) s << " '" << v.text << "'";
  }
  s << "\nboxes:";
  for (const plat::MessageBoxRecord& b : boxes())
    s << "\n  " << plat::utf16_to_utf8(b.caption) << " | " << plat::utf16_to_utf8(b.text)
      << " -> " << b.answer << " (" << b.thread << ")";
  s << "\n";
  return s.str();
}

}  // namespace testenv
