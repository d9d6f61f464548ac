// The catalog of installed families for the font choice: the character-set rule, names that can
// or cannot be offered, the order, and the installed families under a pinned configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/font/font.h"
#include "platform/font/font_testing.h"
#include "tests/support/pinned_fonts.h"

namespace {

// Checks how scanned font faces turn into the list offered for choice: first the rule that derives
// character sets, then name filtering and order on an injected list, then the installed fonts
// under a pinned configuration. The first test calls the rule directly; the other two go through
// font_catalog. Injected families stay in force until they are replaced by nullopt, so the second
// test has to withdraw them before the third can see the installed ones.
TEST(FontCatalog, CharsetsComeFromCodePageBitsElseFromLanguages) {
  // has_code_pages says whether the face has code page bits to go by. When it is true, bits alone
  // decide, even if they are zero; when it is false, languages are used instead.
  struct Case {
    const char* what;
    bool has_code_pages;
    uint32_t bits;
    std::set<std::string> languages;
    std::vector<int> charsets;
  } cases[] = {
      {"bit 18 (936) is GB2312", true, 1u << 18, {}, {134}},
      {"bit 17 (932) is Shift-JIS", true, 1u << 17, {}, {128}},
      {"Latin 1 and the CJK bits", true, 1u | 1u << 17 | 1u << 18 | 1u << 19 | 1u << 20, {},
       {0, 128, 129, 134, 136}},
      {"code pages win over languages", true, 1u, {"zh-cn"}, {0}},
      {"no bits at all", true, 0, {"zh-cn"}, {}},
      {"no OS/2: zh-cn counts", false, 0, {"zh-cn"}, {134}},
      {"no OS/2: zh-tw is not GB2312", false, 0, {"zh-tw"}, {136}},
      {"no OS/2: ja and en", false, 0, {"ja", "en"}, {0, 128}},
      {"no OS/2, no languages", false, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The languages are asked for through a callback, one tag at a time. The vectors are compared
    // exactly, so the character sets must also come out in ascending order.
    EXPECT_EQ(c.charsets, plat::face_charsets(c.has_code_pages, c.bits, [&](const char* lang) {
                return c.languages.count(lang) != 0;
              }));
  }
}

// Reduces a catalog to its names, in list order, so that a single comparison covers both
// membership and sorting.
std::vector<std::string> Names(const std::vector<plat::FontFamily>& list) {
  std::vector<std::string> out;
  for (const auto& f : list) out.push_back(f.name);
  return out;
}

TEST(FontCatalog, OffersOnlyNamesThatConvertExactlyWithin31BytesSorted) {
  // The two sides of the length limit: 31 bytes are still offered, 32 are not. A Windows LOGFONT
  // face name has 32 characters including the closing NUL.
  const std::string thirty_one(31, 'a'), thirty_two(32, 'b');
  // After the name come scalable, fixed pitch and the character sets. Four of the eight entries
  // survive: the others have a character outside CP932, are too long or have an empty name.
  plat::inject_font_catalog(std::vector<plat::ScannedFontFamily>{
      {"Zeta Sans", true, false, {134}},
      {"IPAゴシック", true, true, {128, 134}},  // converts: 9 bytes of CP932
      {"文泉驿微米黑", true, false, {134}},        // simplified characters CP932 lacks
      {"Caf\xC3\xA9", true, false, {0}},           // é has no CP932 form
      {thirty_one, true, false, {134}},
      {thirty_two, true, false, {134}},
      {"", true, false, {134}},
      {"Alpha", false, false, {0, 134, 0}},
  });
  const std::vector<plat::FontFamily> list = plat::font_catalog();
  // Withdrawn right after the listing, before an ASSERT could end the test and leave the made-up
  // families to the next one.
  plat::inject_font_catalog(std::nullopt);
  // Names go in as UTF-8 and come out as CP932, so the expected name is spelled in bytes.
  const std::string ipa_cp932 = "IPA\x83\x53\x83\x56\x83\x62\x83\x4E";
  // The order is by byte value, in which capitals precede small letters: "Zeta Sans" therefore
  // comes before the name made of 31 times "a".
  EXPECT_EQ((std::vector<std::string>{"Alpha", ipa_cp932, "Zeta Sans", thirty_one}), Names(list));
  // Fatal, since the lines below index the list up to 2.
  ASSERT_EQ(4u, list.size());
  EXPECT_FALSE(list[0].scalable);
  // The entry was given {0, 134, 0}; the repeated 0 is dropped.
  EXPECT_EQ((std::vector<int>{0, 134}), list[0].charsets);
  EXPECT_TRUE(list[1].fixed_pitch);
  EXPECT_TRUE(list[1].supports(128));
  EXPECT_TRUE(list[1].supports(134));
  EXPECT_FALSE(list[2].supports(128));
}

TEST(FontCatalog, InstalledFamiliesUnderAPinnedConfiguration) {
  testenv::pin_fontconfig_with_chinese();
  const std::vector<plat::FontFamily> list = plat::font_catalog();
  // Returns a pointer into list, valid as long as list is, or null when the name is missing. That
  // is why each use below is preceded by an ASSERT.
  auto find = [&](const std::string& name) -> const plat::FontFamily* {
    for (const auto& f : list)
      if (f.name == name) return &f;
    return nullptr;
  };
  // The English names of both families of fonts-wqy-microhei; their OS/2 tables set bit 18.
  for (const char* name : {"WenQuanYi Micro Hei", "WenQuanYi Micro Hei Mono"}) {
    SCOPED_TRACE(name);
    const plat::FontFamily* f = find(name);
    ASSERT_NE(nullptr, f) << "is fonts-wqy-microhei installed (scripts/setup.sh)?";
    EXPECT_TRUE(f->scalable);
    EXPECT_TRUE(f->supports(plat::kGb2312Charset));
  }
  const plat::FontFamily* dejavu = find("DejaVu Sans");
  ASSERT_NE(nullptr, dejavu);
  EXPECT_FALSE(dejavu->supports(plat::kGb2312Charset));
  EXPECT_FALSE(dejavu->fixed_pitch);
  const plat::FontFamily* mono = find("DejaVu Sans Mono");
  ASSERT_NE(nullptr, mono);
  EXPECT_TRUE(mono->fixed_pitch);
  const plat::FontFamily* ipa = find("IPAGothic");  // the English of "IPAGothic,IPAゴシック"
  ASSERT_NE(nullptr, ipa);
  EXPECT_TRUE(ipa->supports(plat::kShiftJisCharset));
  EXPECT_TRUE(ipa->fixed_pitch);  // spacing dual
  // The family is listed once, under its English name; its Japanese name must not appear as a
  // second entry.
  EXPECT_EQ(nullptr, find("IPA\x83\x53\x83\x56\x83\x62\x83\x4E"));
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));
  for (const auto& f : list) {
    EXPECT_FALSE(f.name.empty());
    // The same limit of 31 bytes, now for real fonts.
    EXPECT_LE(f.name.size(), 31u) << f.name;
  }
  // A second listing reads no font file again.
  const uint64_t read = plat::font_catalog_files_read();
  // Without this, an unchanged count below could simply mean that no file was ever counted.
  EXPECT_GT(read, 0u);
  EXPECT_EQ(Names(list), Names(plat::font_catalog()));
  EXPECT_EQ(read, plat::font_catalog_files_read());
}

}  // namespace
