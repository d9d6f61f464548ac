// The game fonts: built at the first drawn frame and only on request afterwards, the message
// face setting, and the first installed face of a list under a pinned font configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/game_fonts.h"
#include "platform/font/font.h"
#include "tests/app/game_fixture.h"
#include "tests/support/pinned_fonts.h"

namespace {

using apptest::GameTest;

class GameFontsTest : public GameTest {
 protected:
  void SetUp() override {
    testenv::pin_fontconfig();
    GameTest::SetUp();
    // The frame reaches its font build with a ready device and a draw that ends at once.
    app->services.testDevice = [] { return 0; };
    app->services.snapshotFrame = [](const DrawIdle&) {};
    app->services.startDrawThread = [this](const DrawIdle&) {
      app->drawGate.Open();
      return true;
    };
    std::strcpy(app->system.messageFontFace, "DejaVu Sans");
  }
  int FontBoxes() const {
    int n = 0;
    for (const plat::MessageBoxRecord& box : plat::headless_message_boxes())
      if (box.text == u"drwLoadFontFailure") ++n;
    return n;
  }
};

TEST_F(GameFontsTest, FirstDrawnFrameBuildsSixFontsAndTheNextNone) {
  LanguageRecord language;
  language.monospaced = 1;
  app->currentLanguage = &language;
  app->UpdateGameStage();
  CDD9Font* made[CQuillon::kGameFontCount];
  for (int i = 0; i < CQuillon::kGameFontCount; ++i) {
    SCOPED_TRACE(i);
    made[i] = app->fonts[i].m_fontObject;
    ASSERT_NE(made[i], nullptr);
    EXPECT_EQ(app->fonts[i].m_height, kGameFontTable[i].height);
    EXPECT_EQ(app->fonts.At(app->WaitForDrawThread(), i).GetMonospaceWidth(),
              kGameFontTable[i].height);
  }
  EXPECT_FALSE(app->fontMaker().fontRebuildRequested);
  EXPECT_EQ(std::string(app->fontMaker().lastFontFace.GetString()), "DejaVu Sans");
  app->UpdateGameStage();
  for (int i = 0; i < CQuillon::kGameFontCount; ++i) EXPECT_EQ(app->fonts[i].m_fontObject, made[i]);
  // A new face is built at the next drawn frame.
  ASSERT_TRUE(app->fontMaker().SetMessageFace("IPAGothic", false));
  app->UpdateGameStage();
  EXPECT_NE(app->fonts[1].m_fontObject, nullptr);
  EXPECT_EQ(std::string(app->fontMaker().lastFontFace.GetString()), "IPAGothic");
  EXPECT_EQ(FontBoxes(), 0);
}

TEST_F(GameFontsTest, FailedBuildReportsOnceClearsTheRequestAndSetsNoFixedCells) {
  LanguageRecord language;
  language.monospaced = 1;
  app->currentLanguage = &language;
  // A stored face that fills its field has no room for its end: no font can be made of it.
  std::memset(app->system.messageFontFace, 'A', sizeof app->system.messageFontFace);
  app->UpdateGameStage();
  app->UpdateGameStage();
  EXPECT_EQ(FontBoxes(), 1);
  EXPECT_FALSE(app->fontMaker().fontRebuildRequested);
  EXPECT_EQ(app->fontMaker().lastFontFace.GetLength(), int(sizeof app->system.messageFontFace));
  for (int i = 0; i < CQuillon::kGameFontCount; ++i)
    EXPECT_EQ(app->fonts.At(app->WaitForDrawThread(), i).GetMonospaceWidth(), 0);
}

TEST_F(GameFontsTest, SetMessageFont) {
  // 30 single bytes put the double-byte character on bytes 30 and 31 (from 0), which the
  // 31 bytes the field holds before its end would split.
  std::string long_face(30, 'F');
  long_face += "\x83\x41";  // katakana A
  long_face += std::string(40 - long_face.size(), 'G');
  struct Case {
    const char* name;
    const char* face;
    bool force;
    bool result;
    bool requested;
    std::string stored;
  } cases[] = {
      {"same face", "DejaVu Sans", false, false, false, "DejaVu Sans"},
      {"same face forced", "DejaVu Sans", true, false, true, "DejaVu Sans"},
      {"new face", "IPAGothic", false, true, true, "IPAGothic"},
      {"null", nullptr, false, false, false, "DejaVu Sans"},
      {"null forced", nullptr, true, false, true, "DejaVu Sans"},
      {"too long, cut before the split character", long_face.c_str(), false, true, true,
       std::string(30, 'F')},
      {"long single bytes keep 31", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", false, true, true,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(app->system.messageFontFace, 0, sizeof app->system.messageFontFace);
    std::strcpy(app->system.messageFontFace, "DejaVu Sans");
    app->fontMaker().lastFontFace = "DejaVu Sans";
    app->fontMaker().fontRebuildRequested = false;
    EXPECT_EQ(app->fontMaker().SetMessageFace(c.face, c.force), c.result);
    EXPECT_EQ(app->fontMaker().fontRebuildRequested, c.requested);
    EXPECT_EQ(std::string(app->system.messageFontFace), c.stored);
    // No byte after the cut is left over.
    const size_t end = c.stored.size();
    for (size_t i = end; i < sizeof app->system.messageFontFace; ++i)
      EXPECT_EQ(app->system.messageFontFace[i], 0) << i;
  }
}

TEST_F(GameFontsTest, FirstInstalledFontOfAList) {
  const std::string first = plat::list_font_families().front();
  struct Case {
    const char* list;
    std::string face;  // "" none installed
    bool installed;    // IsFontInstalled of the whole text
  } cases[] = {
      {"NoSuch,DejaVu Sans", "DejaVu Sans", false},
      {"dejavu sans", "DejaVu Sans", true},
      {" DejaVu Sans", "", false},
      {"NoSuch, DejaVu Sans", "", false},
      {"", first, true},
      {"NoSuch,", first, false},  // the empty last entry
      {"NoSuch", "", false},
      {"IPAGothic,DejaVu Sans", "IPAGothic", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(std::string(CQuillon::FirstInstalledFont(c.list).GetString()), c.face);
    EXPECT_EQ(IsFontInstalled(c.list), c.installed);
  }
}

}  // namespace
