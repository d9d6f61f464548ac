// The input script of a headless game run, written by frame: one frame is 16 ms of the virtual
// clock, and every event is put at the frame the builder's cursor stands on.
//
//   testenv::GameScript s;
//   s.wait(30).click(640, 360).key("cancel").close();
//   // at 480 pointer 640 360 / at 512 button down 0 / at 544 button up 0 /
//   // at 544 key down 1 / at 576 key up 1 / at 576 close
//
// click: the pointer moves, the left button goes down two frames later and up two frames after
// that (a button reports its click on release); key and tap release two frames after the press.
// Each of them leaves the cursor on its release frame. Keys are named as in the key map of
// "Quillon.ini" ("ok", "cancel", "skip"...) with their default scan codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testenv {

class GameScript {
 public:
  static constexpr uint32_t kFrameMs = 16;
  static constexpr int kHoldFrames = 2;

  GameScript& wait(int frames);
  GameScript& at_frame(int frame);  // moves the cursor to an absolute frame
  int frame() const { return frame_; }

  GameScript& pointer(int x, int y);  // logical client coordinates
  GameScript& button(int button, bool down);
  GameScript& click(int x, int y);
  GameScript& key_down(const std::string& name);
  GameScript& key_up(const std::string& name);
  GameScript& key(const std::string& name);
  GameScript& wheel(int delta);
  // A key by its scan code (the keys a dialog uses have no key-map name), pressed and released.
  GameScript& scan_key(int code);
  // Committed text, as an input method gives it to the window with the focus.
  GameScript& text(const std::string& utf8);
  GameScript& tap(int x, int y);
  GameScript& command(int id);  // a taskbar-button command (200..202)
  // A close request, as from the window's close button, which asks the quit question.
  GameScript& close();

  // The yes/no question on its own panel (an install with the question's pictures, as the
  // demo's): after kQueryFrames the panel is up, Yes or No is clicked, and the game gets
  // kQueryFrames more to close it and go on. Without the pictures the question comes as a
  // message box instead, which the run's answers() decide.
  static constexpr int kQueryFrames = 60;
  static constexpr int kQueryYesX = 555, kQueryNoX = 720, kQueryButtonY = 294;
  GameScript& answer_query(bool yes);
  // The same by keys: Left (Yes) or Right (No) puts the pointer on the button, Enter presses it.
  GameScript& answer_query_by_key(bool yes);

  // Reads on through a scenario without looking, for `cycles` cycles of `every` frames (at
  // least 8): a click on the choice screen's first answer, where no window button and no title
  // button lies and where a map of type 0 or 2 has its first place (on a page the click shows it
  // whole or turns it; it ends a cut-in and a date page), then, the pointer on the question's
  // Yes, `name` as committed text and Enter, which confirm the name entry's dialog, answer a
  // map's question with Yes and elsewhere are the page key. Once the route has ended the title
  // takes the cycles unmoved.
  static constexpr int kReadOnX = 640, kReadOnY = 92;
  GameScript& read_on(int cycles, int every, const std::string& name);
  // The skipping blind reader of tests/support/route_reader.h for `frames` frames from the cursor: the
  // skip key held, and every kReadStep frames the down key and the page key, after which the
  // pointer rests on the question's Yes (for a map's question). The skip key is let go at the
  // end, where the cursor is left.
  static constexpr int kReadStep = 12;
  GameScript& skim_on(int frames);

  // The script file's text, one "at <ms> ..." line an event in the order they were added.
  std::string text() const;

 private:
  GameScript& add(const std::string& event);
  int frame_ = 0;
  std::vector<std::string> lines_;
};

// The default scan code of a key-map name; the test fails (and 0 is returned) for an unknown one.
uint8_t key_scan_code(const std::string& name);

}  // namespace testenv
