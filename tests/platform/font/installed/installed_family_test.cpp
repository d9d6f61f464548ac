// The exact installed-family query under a pinned font configuration.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/font/font.h"
#include "tests/support/pinned_fonts.h"

namespace {

TEST(InstalledFamily, ExactNameAnyFamilyNameAsTheFontSetSpellsIt) {
  testenv::pin_fontconfig();
  const std::vector<std::string> all = plat::list_font_families();
  ASSERT_FALSE(all.empty());
  struct Case {
    const char* name;
    std::optional<std::string> family;
  } cases[] = {
      {"DejaVu Sans", "DejaVu Sans"},
      {"dejavu sans", "DejaVu Sans"},
      {"DEJAVU SANS MONO", "DejaVu Sans Mono"},
      {"IPAゴシック", "IPAゴシック"},  // a second family name of the face
      {"ipagothic", "IPAGothic"},
      {" DejaVu Sans", std::nullopt},  // blanks count
      {"DejaVu Sans ", std::nullopt},
      {"DejaVuSans", std::nullopt},
      {"DejaVu", std::nullopt},  // no prefix matches
      {"MS Gothic", std::nullopt},  // no stand-in either
      {"NoSuch", std::nullopt},
      {"", all.front()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.family, plat::find_installed_family(c.name));
  }
}

}  // namespace
