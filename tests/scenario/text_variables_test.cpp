// Text variables: flag values in ASCII and full-width digits, the player's name, unknown and
// unpaired markers, and how N is read.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "scenario/text_variables.h"

namespace {

class TextVariablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    app = std::make_unique<CQuillon>();
    app->ResetGameState();
    app->game.flags[kFlagParticles] = 42;
    app->game.flags[kFlagPlace] = 7;
    app->game.flags[kFlagChoiceLayout] = 310;
    app->persistent.globalFlags[2] = -15;                // flags 0..19 read their persistent copy
    std::strcpy(app->system.playerName, "Ren\xC3\xA9");  // "René"
  }
  std::string Expand(const std::u16string& text) {
    const CKMStringU out = ExpandTextVariables(*app, CKMStringU(text.c_str()));
    return out.IsEmpty() ? std::string() : plat::utf16_to_utf8(out.GetString());
  }
  std::unique_ptr<CQuillon> app;
};

TEST_F(TextVariablesTest, Table) {
  const struct {
    const char16_t* text;
    const char* expanded;
  } cases[] = {
      {u"no markers here", "no markers here"},
      {u"one @flag45@ two", "one 42 two"},
      {u"@zenflag45@", "\xEF\xBC\x94\xEF\xBC\x92"},  // U+FF14 U+FF12
      {u"@zenflag2@", "-\xEF\xBC\x91\xEF\xBC\x95"},  // the sign stays ASCII
      {u"@flag2@", "-15"},
      {u"left@nosuch@right", "leftright"},
      {u"@PlayerName@ and @playername@", "Ren\xC3\xA9 and Ren\xC3\xA9"},
      {u"@Flag45@", ""},       // the prefixes keep their case
      {u"@flag030@", "7"},     // leading 0: octal 24
      {u"@flag0x1F@", "310"},  // hexadecimal
      {u"@flag08@", "0"},      // octal stops at the 8: flag 0
      {u"@flag45abc@", "42"},  // reading stops at the letters
      {u"@flag@", "0"},        // no digits: flag 0
      {u"@flag-2@", ""},       // -2 passes on and ends unknown
      {u"@zenflag-2@", ""},
      {u"a@b@c@d", "ac@d"},
      {u"@@", ""},
      {u"ends with @", "ends with @"},
      {u"@flag45@@flag24@", "427"},
      {u"x@flag45", "x@flag45"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.text), c.expanded) << plat::utf16_to_utf8(c.text);
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

TEST_F(TextVariablesTest, FlagsOutsideTheTableReportAndShowMinusOne) {
  const struct {
    const char16_t* text;
    const char* expanded;
  } cases[] = {
      {u"[@flag1000@]", "[-1]"},
      {u"[@flag-1@]", "[-1]"},
      // Beyond 32 bits the reading saturates: flag 2147483647, not a wrapped small number.
      {u"[@flag4294967301@]", "[-1]"},
      {u"[@flag-4294967301@]", "[-1]"},
  };
  for (const auto& c : cases) {
    plat::headless_clear_message_boxes();
    EXPECT_EQ(Expand(c.text), c.expanded) << plat::utf16_to_utf8(c.text);
    EXPECT_EQ(plat::headless_message_boxes().size(), 1u) << plat::utf16_to_utf8(c.text);
  }
  // 4294967341 is 2^32 + 45: a reader that wrapped would have shown flag 45.
  EXPECT_EQ(Expand(u"@flag4294967341@"), "-1");
}

}  // namespace
