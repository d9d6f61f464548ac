// The frame-counting script builder and the default key map.
#include "tests/support/game_script.h"

#include <gtest/gtest.h>

#include <utility>

namespace testenv {

namespace {

// The key map's names and default scan codes, written here from the game's key table so that a
// test states the keys a player presses, not what the code happens to map.
const std::pair<const char*, uint8_t> kKeys[] = {
    {"ok", 0x1C},     {"cancel", 0x01}, {"up", 0xC8},      {"down", 0xD0},    {"left", 0xCB},
    {"right", 0xCD},  {"mespg", 0x1C},  {"meshide", 0x39}, {"menu", 0x01},    {"config", 0x43},
    {"bklog", 0x0F},  {"skip", 0x1D},   {"auto", 0x0E},    {"mode", 0x3B},    {"qsave", 0x3D},
    {"qload", 0x3E},  {"boss", 0x3F},   {"jump", 0x42},
};

}  // namespace

uint8_t key_scan_code(const std::string& name) {
  for (const auto& [n, code] : kKeys)
    if (name == n) return code;
  ADD_FAILURE() << "no key named '" << name << "' in the key map";
  return 0;
}

GameScript& GameScript::wait(int frames) {
  frame_ += frames;
  return *this;
}

GameScript& GameScript::at_frame(int frame) {
  frame_ = frame;
  return *this;
}

GameScript& GameScript::add(const std::string& event) {
  lines_.push_back("at " + std::to_string(uint64_t(frame_) * kFrameMs) + " " + event);
  return *this;
}

GameScript& GameScript::pointer(int x, int y) {
  return add("pointer " + std::to_string(x) + " " + std::to_string(y));
}

GameScript& GameScript::button(int button, bool down) {
  return add(std::string("button ") + (down ? "down " : "up ") + std::to_string(button));
}

GameScript& GameScript::click(int x, int y) {
  pointer(x, y).wait(kHoldFrames).button(0, true).wait(kHoldFrames);
  return button(0, false);
}

GameScript& GameScript::key_down(const std::string& name) {
  return add("key down " + std::to_string(key_scan_code(name)));
}

GameScript& GameScript::key_up(const std::string& name) {
  return add("key up " + std::to_string(key_scan_code(name)));
}

GameScript& GameScript::key(const std::string& name) {
  return key_down(name).wait(kHoldFrames).key_up(name);
}

GameScript& GameScript::scan_key(int code) {
  add("key down " + std::to_string(code)).wait(kHoldFrames);
  return add("key up " + std::to_string(code));
}

GameScript& GameScript::answer_query(bool yes) {
  wait(kQueryFrames).click(yes ? kQueryYesX : kQueryNoX, kQueryButtonY);
  return wait(kQueryFrames);
}

GameScript& GameScript::answer_query_by_key(bool yes) {
  wait(kQueryFrames).key(yes ? "left" : "right").wait(kHoldFrames).key("ok");
  return wait(kQueryFrames);
}

GameScript& GameScript::skim_on(int frames) {
  const int end = frame_ + frames;
  key_down("skip");
  // Down gives a choice screen's first choice the focus (a page takes no notice of it) and, on a
  // map, puts the pointer on a place; the page key then turns the page, takes the focused choice
  // or place, or closes a dialog. The pointer then rests on the question's Yes, so that the page
  // key of the next round answers a map's question.
  while (frame_ + kReadStep <= end) {
    wait(kReadStep - 2 * kHoldFrames - 1);
    key("down").key("mespg").wait(1).pointer(kQueryYesX, kQueryButtonY);
  }
  at_frame(end);
  return key_up("skip");
}

GameScript& GameScript::text(const std::string& utf8) { return add("text " + utf8); }

GameScript& GameScript::read_on(int cycles, int every, const std::string& name) {
  constexpr int kEnter = 0x1C;
  // The pointer leaves the click's point a frame after the release, which is read where it
  // happened.
  const int used = 3 * kHoldFrames + 1;
  for (int i = 0; i < cycles; ++i) {
    click(kReadOnX, kReadOnY).wait(1).pointer(kQueryYesX, kQueryButtonY);
    text(name).scan_key(kEnter);
    wait(every > used ? every - used : 0);
  }
  return *this;
}

GameScript& GameScript::wheel(int delta) { return add("wheel " + std::to_string(delta)); }

GameScript& GameScript::tap(int x, int y) {
  const std::string at = " 1 " + std::to_string(x) + " " + std::to_string(y);
  add("touch down" + at).wait(kHoldFrames);
  return add("touch up" + at);
}

GameScript& GameScript::command(int id) { return add("command " + std::to_string(id)); }

GameScript& GameScript::close() { return add("close"); }

std::string GameScript::text() const {
  std::string out;
  for (const std::string& l : lines_) out += l + "\n";
  return out;
}

}  // namespace testenv
