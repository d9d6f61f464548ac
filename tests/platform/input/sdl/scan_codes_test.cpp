/*
 * Checks the table that pairs SDL scancodes with the codes used to index the keyboard state, and
 * the lookups in both directions. The first test walks the table and shows that its pairs are
 * unique and can be reversed; the second compares chosen keys with codes written out by hand,
 * which catches a pair that is consistent but wrong. The other two check that a PC keyboard is
 * fully covered and that unknown input gives the value for no key.
 */
#include "platform/input/sdl/scan_codes.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ScanCodes, EveryEntryMapsBothWaysAndNoKeyOrCodeRepeats) {
  std::set<int> sdl_seen;
  std::set<int> code_seen;
  for (const plat::ScanCodeEntry& e : plat::scan_code_table()) {
    SCOPED_TRACE(SDL_GetScancodeName(SDL_Scancode(e.sdl_scancode)));
    // Zero and SDL_SCANCODE_UNKNOWN are what the lookups give for no match, so an entry holding
    // either could not be told from a miss.
    EXPECT_NE(e.code, 0);
    EXPECT_NE(e.sdl_scancode, SDL_SCANCODE_UNKNOWN);
    // insert().second is false for a value already in the set, so a repeat fails at its second
    // entry. With a repeat on either side the two lookups could not undo each other.
    EXPECT_TRUE(sdl_seen.insert(e.sdl_scancode).second) << "SDL key twice";
    EXPECT_TRUE(code_seen.insert(e.code).second) << "code twice: " << int(e.code);
    EXPECT_EQ(plat::scan_code_from_sdl(e.sdl_scancode), e.code);
    EXPECT_EQ(plat::sdl_scancode_from_scan_code(e.code), e.sdl_scancode);
  }
}

TEST(ScanCodes, KeysTheKeyMapNamesHaveTheirCodes) {
  // Several pairs differ only by 0x80: Return is 0x1C and keypad Enter 0x9C, left Ctrl 0x1D and
  // right Ctrl 0x9D, keypad 7 0x47 and Home 0xC7.
  const struct {
    SDL_Scancode sdl;
    int code;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01},
      {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_SPACE, 0x39},
      {SDL_SCANCODE_UP, 0xC8},
      {SDL_SCANCODE_DOWN, 0xD0},
      {SDL_SCANCODE_LEFT, 0xCB},
      {SDL_SCANCODE_RIGHT, 0xCD},
      {SDL_SCANCODE_TAB, 0x0F},
      {SDL_SCANCODE_BACKSPACE, 0x0E},
      {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_RCTRL, 0x9D},
      {SDL_SCANCODE_LSHIFT, 0x2A},
      {SDL_SCANCODE_RSHIFT, 0x36},
      {SDL_SCANCODE_LALT, 0x38},
      {SDL_SCANCODE_RALT, 0xB8},
      {SDL_SCANCODE_F1, 0x3B},
      {SDL_SCANCODE_F3, 0x3D},
      {SDL_SCANCODE_F4, 0x3E},
      {SDL_SCANCODE_F5, 0x3F},
      {SDL_SCANCODE_F8, 0x42},
      {SDL_SCANCODE_F9, 0x43},
      {SDL_SCANCODE_F10, 0x44},
      {SDL_SCANCODE_F11, 0x57},
      {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_A, 0x1E},
      {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_KP_7, 0x47},
      {SDL_SCANCODE_KP_0, 0x52},
      {SDL_SCANCODE_KP_DIVIDE, 0xB5},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37},
      {SDL_SCANCODE_HOME, 0xC7},
      {SDL_SCANCODE_PAGEDOWN, 0xD1},
      {SDL_SCANCODE_DELETE, 0xD3},
      {SDL_SCANCODE_LGUI, 0xDB},
      {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
      {SDL_SCANCODE_INTERNATIONAL4, 0x79},
      {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
      {SDL_SCANCODE_INTERNATIONAL2, 0x70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.sdl));
    // Only this direction is compared, since the first test ties the way back to it for each
    // entry.
    EXPECT_EQ(plat::scan_code_from_sdl(c.sdl), c.code);
  }
}

TEST(ScanCodes, EveryKeyOfAPcKeyboardIsThere) {
  // Both ends are included and the order is that of SDL's enum, where 0 follows 9, so the digits
  // end at SDL_SCANCODE_0.
  const struct {
    SDL_Scancode first, last;
  } ranges[] = {
      {SDL_SCANCODE_A, SDL_SCANCODE_Z},           // letters
      {SDL_SCANCODE_1, SDL_SCANCODE_0},           // digits
      {SDL_SCANCODE_RETURN, SDL_SCANCODE_SLASH},  // Return .. slash, less the ISO hash key
      {SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_UP},   // Caps Lock, F1..F12, the navigation block
      {SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_KP_PERIOD},  // the keypad
      {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RGUI},              // modifiers on both sides
  };
  for (const auto& r : ranges) {
    for (int sc = r.first; sc <= r.last; ++sc) {
      if (sc == SDL_SCANCODE_NONUSHASH) continue;  // reported as backslash on PC keyboards
      SCOPED_TRACE(SDL_GetScancodeName(SDL_Scancode(sc)));
      EXPECT_NE(plat::scan_code_from_sdl(sc), 0);
    }
  }
  // These two keys lie outside the ranges above and are checked by themselves.
  EXPECT_NE(plat::scan_code_from_sdl(SDL_SCANCODE_NONUSBACKSLASH), 0);
  EXPECT_NE(plat::scan_code_from_sdl(SDL_SCANCODE_APPLICATION), 0);
}

TEST(ScanCodes, UnknownKeysAndCodesGiveNothing) {
  EXPECT_EQ(plat::scan_code_from_sdl(SDL_SCANCODE_UNKNOWN), 0);
  // -1 and SDL_NUM_SCANCODES lie just outside SDL's range on either side and must give 0 too. F24
  // is a valid scancode that has no code.
  EXPECT_EQ(plat::scan_code_from_sdl(-1), 0);
  EXPECT_EQ(plat::scan_code_from_sdl(SDL_NUM_SCANCODES), 0);
  EXPECT_EQ(plat::scan_code_from_sdl(SDL_SCANCODE_F24), 0);
  EXPECT_EQ(plat::sdl_scancode_from_scan_code(0), SDL_SCANCODE_UNKNOWN);
  EXPECT_EQ(plat::sdl_scancode_from_scan_code(0xFF), SDL_SCANCODE_UNKNOWN);
}

}  // namespace
