// The Text page's font choice over an injected catalog (which faces are kept, the current and
// the default face, the arrows), the name's place, and the preview's timing and sprites.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/quillon.h"
#include "platform/font/font_testing.h"
#include "screens/config_font.h"
#include "screens/config_pages.h"
#include "tests/screens/screen_fixture.h"
#include "screens/config_screen_state.h"

namespace {

using screentest::ScreenTest;

constexpr int kGb = 134, kJis = 128, kAnsi = 0;

std::string Utf8(const CKMStringU& text) {
  return plat::utf16_to_utf8(text.GetString() ? text.GetString() : u"");
}

// Records the sounds asked for ("member@archive"); every load succeeds without a sound object.
class SoundMedia : public screentest::FolderMedia {
 public:
  using FolderMedia::FolderMedia;
  bool LoadSound(CSoundWrap&, CDSObj*, const char* member, const char* archive) override {
    sounds.push_back(std::string(member) + "@" + archive);
    return true;
  }
  std::vector<std::string> sounds;
};

class ConfigFontTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    soundMedia = std::make_unique<SoundMedia>(dir.path());
    app->media = soundMedia.get();
    app->tables().Tables().se[1].name = "click.ogg";  // system sound 0
    app->tables().Tables().se[1].type = kResourceOgg;
    language.code = "en";
    language.fontface = "";
    app->currentLanguage = &language;
  }
  void TearDown() override {
    plat::inject_font_catalog(std::nullopt);
    app->drawGate.AwaitFrameEnd();
    app->media = media.get();
    app->currentLanguage = nullptr;
    ScreenTest::TearDown();
  }
  void Catalog(std::vector<plat::ScannedFontFamily> families) {
    plat::inject_font_catalog(std::move(families));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const CKMString& n : app->configFonts->names)
      out.push_back(n.GetString() ? n.GetString() : "");
    return out;
  }
  std::unique_ptr<SoundMedia> soundMedia;
  LanguageRecord language;
};

TEST_F(ConfigFontTest, KeepsScalableGb2312FacesWithoutVerticalOrDollarNames) {
  Catalog({
      {"Both", true, false, {kJis, kGb}},
      {"OnlyJis", true, false, {kAnsi, kJis}},   // no GB2312 variant
      {"@Vertical", true, false, {kGb}},
      {"$Hidden", true, false, {kGb}},
      {"Bitmap", false, false, {kGb}},           // not scalable
      {"Mono", true, true, {kGb}},
      {"Caf\xC3\xA9", true, false, {kGb}},        // no CP932 form
      {std::string(32, 'L'), true, false, {kGb}},  // too long for the stored face
      {std::string(31, 'K'), true, false, {kGb}},
  });
  struct Case {
    bool monospaced;
    std::vector<std::string> names;
  } cases[] = {
      {false, {"Both", std::string(31, 'K'), "Mono"}},
      {true, {"Mono"}},  // a monospaced language keeps the fixed-pitch faces only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monospaced ? "monospaced" : "proportional");
    language.monospaced = c.monospaced;
    app->BuildFontList("Mono");
    EXPECT_EQ(c.names, Names());
  }
}

TEST_F(ConfigFontTest, CurrentIsTheStoredFaceElseTheDefaultElseTheFirst) {
  // The default face is the language's first installed face: fontconfig decides which is.
  language.fontface = "NoSuchFace,DejaVu Sans,IPAGothic";
  Catalog({{"Alpha", true, false, {kGb}}, {"DejaVu Sans", true, false, {kGb}},
           {"Zeta", true, false, {kGb}}});
  struct Case {
    const char* stored;
    int current, defaultIndex;
  } cases[] = {
      {"Zeta", 2, 1},         // the stored face
      {"zeta", 1, 1},         // bytes compare exactly: the default
      {"game-Cezanne M", 1, 1},
      {"", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    app->BuildFontList(c.stored);
    EXPECT_EQ(c.current, app->configFonts->current);
    EXPECT_EQ(c.defaultIndex, app->configFonts->defaultIndex);
    EXPECT_STREQ("DejaVu Sans", app->configFonts->defaultFace);
  }
  // Neither the stored nor the default face listed: the first face, and it is the default too.
  Catalog({{"Alpha", true, false, {kGb}}, {"Zeta", true, false, {kGb}}});
  app->BuildFontList("Other");
  EXPECT_EQ(0, app->configFonts->current);
  EXPECT_EQ(0, app->configFonts->defaultIndex);
  // Nothing listed: no current face.
  Catalog({{"OnlyJis", true, false, {kJis}}});
  app->BuildFontList("OnlyJis");
  EXPECT_TRUE(app->configFonts->names.empty());
  EXPECT_EQ(-1, app->configFonts->current);
  EXPECT_EQ(-1, app->configFonts->defaultIndex);
}

TEST_F(ConfigFontTest, AStoredFaceNotInstalledGivesWayToTheFaceTheFieldNames) {
  language.fontface = "DejaVu Sans";
  Catalog({{"Alpha", true, false, {kGb}}, {"DejaVu Sans", true, false, {kGb}},
           {"Zeta", true, false, {kGb}}});
  struct Case {
    const char* stored;
    const char* used;  // the message face after the list is built
  } cases[] = {
      {"game-Cezanne M", "DejaVu Sans"},  // the first start's face is not installed
      {"", "DejaVu Sans"},
      {"Zeta", "Zeta"},  // an installed stored face stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    std::memset(app->system.messageFontFace, 0, sizeof app->system.messageFontFace);
    std::strcpy(app->system.messageFontFace, c.stored);
    BuildConfigFontList(*app);
    ASSERT_GE(app->configFonts->current, 0);
    EXPECT_STREQ(c.used, app->configFonts->names[size_t(app->configFonts->current)].GetString());
    EXPECT_STREQ(c.used, app->system.messageFontFace);
  }
}

TEST(ConfigFontName, IsCentredOnX466BySevenPixelsAByte) {
  struct Case {
    const char* face;
    int x;
  } cases[] = {
      {"", 466},
      {"A", 463},                      // 7 / 2 = 3
      {"WenQuanYi Micro Hei", 400},     // 19 bytes: 133 / 2 = 66
      {"IPA\x83\x53\x83\x56\x83\x62\x83\x4E", 428},  // 11 bytes (kana take two): 77 / 2
      {"0123456789012345678901234567890", 358},    // 31 bytes: 217 / 2 = 108
  };
  for (const Case& c : cases) EXPECT_EQ(c.x, GetFontNameX(c.face)) << c.face;
}

TEST_F(ConfigFontTest, ArrowsStepWithWrapAndStoreTheFace) {
  Catalog({{"A", true, false, {kGb}}, {"B", true, false, {kGb}}, {"C", true, false, {kGb}}});
  app->BuildFontList("A");
  struct Step {
    int arrow;
    int current;
    const char* face;
  } steps[] = {{21, 2, "C"}, {21, 1, "B"}, {22, 2, "C"}, {22, 0, "A"}, {22, 1, "B"}};
  for (const Step& s : steps) {
    soundMedia->sounds.clear();
    ClickConfigFontArrow(*app, s.arrow);
    EXPECT_EQ(s.current, app->configFonts->current) << s.arrow;
    EXPECT_STREQ(s.face, app->system.messageFontFace);
    EXPECT_EQ(std::vector<std::string>{"click.ogg@se.fpk"}, soundMedia->sounds);
    const Sprite* name = app->GetSprite(1, app->configScreen->fontNameSprite);
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(s.face, Utf8(name->text));
    EXPECT_EQ(GetFontNameX(s.face), name->x);
    EXPECT_EQ(452, name->y);
  }
}

TEST_F(ConfigFontTest, ASingleFaceListOnlyClicks) {
  Catalog({{"Only", true, false, {kGb}}});
  std::strcpy(app->system.messageFontFace, "Stored");
  app->BuildFontList("Stored");
  ASSERT_EQ(0, app->configFonts->current);
  for (int arrow : {21, 22}) {
    soundMedia->sounds.clear();
    ClickConfigFontArrow(*app, arrow);
    EXPECT_EQ(0, app->configFonts->current);
    EXPECT_STREQ("Stored", app->system.messageFontFace);
    EXPECT_EQ(std::vector<std::string>{"click.ogg@se.fpk"}, soundMedia->sounds);
  }
}

TEST(ConfigTextPreview, RevealsAtItsSpeedHoldsForItsWaitThenSwitches) {
  struct Case {
    uint32_t e;
    int n, s, w;
    int shown;
    bool switches;
  } cases[] = {
      {0, 10, 2, 30, 0, false},    // k = 0: the text is empty
      {1, 10, 2, 30, 0, false},
      {2, 10, 2, 30, 1, false},
      {19, 10, 2, 30, 9, false},
      {20, 10, 2, 30, 10, false},  // revealed; the wait runs
      {50, 10, 2, 30, 10, false},  // e = w + n * s: still this sample
      {51, 10, 2, 30, 10, true},   // the old text whole in the frame that switches
      {0, 10, 0, 30, 10, false},   // speed 0: whole at once
      {30, 10, 0, 30, 10, false},
      {31, 10, 0, 30, 10, true},   // after the wait alone
      {0, 0, 2, 5, 0, false},      // an empty sample
      {6, 0, 2, 5, 0, true},
      {0, 10, 0, 0, 10, false},
      {1, 10, 0, 0, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "e " << c.e << " n " << c.n << " s " << c.s << " w " << c.w);
    const TextPreviewStep step = TextPreviewAt(c.e, c.n, c.s, c.w);
    EXPECT_EQ(c.shown, step.shownChars);
    EXPECT_EQ(c.switches, step.switchSample);
  }
}

TEST_F(ConfigFontTest, PreviewSpritesFollowTheSettingsInTheFrameTheyChange) {
  app->configScreen->hints.Parse("cfgSample=あいうえお\ncfgSample2=abc\n");
  app->system.textSpeed = 4;
  app->system.autoWait = 10;
  app->system.novelTextSpeed = 1;
  app->system.novelAutoWait = 0;
  app->system.windowOpacity = 100;
  app->system.textShadow = 1;
  ConfigScreenState& cs = *app->configScreen;
  cs.previewSample = 0;
  StartTextPreview(*app);
  auto text = [&] { return Utf8(app->GetSprite(1, cs.previewTextSprite)->text); };
  EXPECT_EQ("", text());
  const Sprite* window = app->GetSprite(1, cs.previewWindowSprite);
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(256, window->alpha);  // opacity 100: drawn fully opaque (alpha is clamped)
  EXPECT_EQ(185, window->x);
  EXPECT_EQ(501, window->y);
  EXPECT_EQ(0, window->source.left);
  EXPECT_EQ(177, window->source.top);
  EXPECT_EQ(910, window->source.right);
  EXPECT_EQ(306, window->source.bottom);
  const Sprite* shadow = app->GetSprite(1, cs.previewShadowSprite);
  ASSERT_NE(nullptr, shadow);
  EXPECT_EQ(202, shadow->x);
  EXPECT_EQ(0x38, shadow->red);
  // Eight frames in: two characters at 4 frames each.
  app->tick += 8;
  StepTextPreview(*app);
  EXPECT_EQ("あい", text());
  // The speed slider moved to 2 mid-sample: counted from the sample's start, in this frame.
  app->system.textSpeed = 2;
  StepTextPreview(*app);
  EXPECT_EQ("あいうえ", text());
  // Past the wait the old text shows whole once, then the voiced sample starts empty.
  app->tick += 13;  // e = 21 > 10 + 5 * 2
  StepTextPreview(*app);
  EXPECT_EQ("あいうえお", text());
  EXPECT_EQ(1, cs.previewSample);
  StepTextPreview(*app);
  EXPECT_EQ("", text());
  app->tick += 2;
  app->system.textShadow = 0;
  StepTextPreview(*app);
  EXPECT_EQ("ab", text());
  EXPECT_EQ(-1, cs.previewShadowSprite);
  const Sprite* t = app->GetSprite(1, cs.previewTextSprite);
  EXPECT_EQ(200, t->x);
  EXPECT_EQ(515, t->y);
  EXPECT_EQ(255, t->red);
  EXPECT_EQ(1, t->blend);  // outlined
  FreeConfigTextPage(*app);
  EXPECT_EQ(-1, cs.previewTextSprite);
  EXPECT_EQ(-1, cs.previewWindowSprite);
  EXPECT_EQ(-1, cs.fontNameSprite);
}

}  // namespace
