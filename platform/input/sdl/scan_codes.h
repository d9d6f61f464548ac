// The one fixed table between SDL's key scancodes and the keyboard scan codes the program uses
// (the numbering of the key map: 0x01 Escape, 0x1C Return, 0x9C keypad Enter, 0xC8 Up...).
#pragma once

#include <cstdint>
#include <span>

namespace plat {

struct ScanCodeEntry {
  int sdl_scancode;  // an SDL_Scancode value
  uint8_t code;
};

// Every key of a PC keyboard that SDL reports, each code and each SDL scancode once.
std::span<const ScanCodeEntry> scan_code_table();
// 0 for an SDL scancode the table does not hold.
uint8_t scan_code_from_sdl(int sdl_scancode);
// 0 (SDL's unknown key) for a code the table does not hold.
int sdl_scancode_from_scan_code(uint8_t code);

}  // namespace plat
