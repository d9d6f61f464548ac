// The music mode in-process over the demo: a song chosen while another plays stops it and waits
// for play, a song that never starts counts as ended once a second has passed, continuous play
// after the last song starts the first, the two later extra pictures only with the persistent
// flag 15, and the tabs making another extras stage current over the same stack.
#include <gtest/gtest.h>

#include "screens/music_mode.h"
#include "screens/title.h"
#include "tests/screens/extras/extras_fixture.h"

namespace {

using extrastest::ExtrasGame;

// Points on the play and previous buttons, on song 3's button and on the two tabs.
constexpr int kPlayX = 390, kPreviousX = 305, kNextX = 557, kTransportY = 583;
constexpr int kSong3X = 556, kSong3Y = 129;
constexpr int kGalleryTabX = 397, kReminiscenceTabX = 533, kTabY = 41;

class MusicMode : public ExtrasGame {
 protected:
  const MusicModeState& State() const {
    return dynamic_cast<const MusicModeStage&>(*app->stages().Find(kStageMusic)).State();
  }
  bool HasButton(int32_t id) { return app->buttons.Find(id)->id == id; }
  void Click(int x, int y) {
    game->click(x, y);
    game->step(2);
  }
};

TEST_F(MusicMode, AnotherSongChosenWhileOnePlaysStopsItAndWaitsForPlay) {
  ASSERT_TRUE(Open(18, kSongRun)) << game->dump();
  EXPECT_EQ("SONG", game->top_context());
  EXPECT_FALSE(HasButton(kSongFirst));  // the selected song is no button
  Click(kPlayX, kTransportY);
  EXPECT_EQ(0, State().playing);
  EXPECT_EQ(1, app->game.bgmId);
  EXPECT_TRUE(app->sound().bgm().IsPlaying());
  EXPECT_FALSE(HasButton(kSongPlay));  // lit, not clickable
  EXPECT_TRUE(HasButton(kSongPause));

  Click(kSong3X, kSong3Y);
  EXPECT_EQ(3, State().selected);
  EXPECT_EQ(-1, State().playing);
  EXPECT_FALSE(app->sound().bgm().IsPlaying());
  EXPECT_TRUE(HasButton(kSongPlay));
  EXPECT_TRUE(HasButton(kSongFirst));
  EXPECT_FALSE(HasButton(kSongFirst + 3));
  game->step(120);
  EXPECT_FALSE(app->sound().bgm().IsPlaying());
  EXPECT_EQ(-1, State().playing);
  EXPECT_TRUE(game->boxes().empty()) << game->dump();
}

TEST_F(MusicMode, ASongThatNeverStartsEndsOnceMoreThanASecondHasPassed) {
  // With all sound off a song is only remembered, so its BGM never plays.
  app->system.masterOff = 1;
  ASSERT_TRUE(Open(18, kSongRun)) << game->dump();
  Click(kPlayX, kTransportY);
  ASSERT_EQ(0, State().playing);
  const uint32_t started = State().startTime;
  ASSERT_TRUE(game->run_until([&] { return State().playing == -1; }, 120)) << game->dump();
  EXPECT_GT(plat::tick_count_ms() - started, 1000u);
  EXPECT_LE(plat::tick_count_ms() - started, 1000u + 3 * testenv::InProcessGame::kFrameMs);
  EXPECT_TRUE(HasButton(kSongPlay));
  EXPECT_TRUE(HasButton(kSongPause));
}

// The demo's music table names eight songs (BGM 1 to 8); a game with all 26 names every place.
// Either way previous from the first song selects the last one the game has, continuous play
// after it starts the first, and only the game's songs are buttons.
TEST_F(MusicMode, ContinuousPlayAfterTheLastSongStartsTheFirst) {
  constexpr int32_t kDemoSongs = 8;
  for (const int32_t songs : {kDemoSongs, kSongCount}) {
    SCOPED_TRACE(songs);
    if (songs != kDemoSongs) {
      TearDown();
      SetUp();
    }
    app->system.masterOff = 1;
    for (int32_t s = kDemoSongs; s < songs; ++s)
      app->tables().Tables().bgm[SongTable(s).bgmId].name = "song01.ogg";
    ASSERT_TRUE(Open(18, kSongRun)) << game->dump();
    for (int32_t s = 1; s < kSongCount; ++s)
      EXPECT_EQ(s < songs, HasButton(kSongFirst + s)) << "song " << s;
    Click(kPreviousX, kTransportY);
    ASSERT_EQ(songs - 1, State().selected);
    game->key("auto");
    game->step(2);
    ASSERT_TRUE(State().continuous);
    Click(kPlayX, kTransportY);
    EXPECT_EQ(songs, app->game.bgmId);
    ASSERT_TRUE(game->run_until([&] { return State().selected == 0; }, 120)) << game->dump();
    game->step(2);
    EXPECT_EQ(1, app->game.bgmId);
    EXPECT_NE(-1, State().playing);
    EXPECT_FALSE(HasButton(kSongFirst));
    EXPECT_TRUE(HasButton(kSongFirst + songs - 1));
    // Next from the last song is the first again.
    Click(kPreviousX, kTransportY);
    ASSERT_EQ(songs - 1, State().selected);
    Click(kNextX, kTransportY);
    EXPECT_EQ(0, State().selected);
  }
}

TEST_F(MusicMode, TheLaterExtraPicturesNeedThePersistentFlag15) {
  struct Case {
    int32_t flag;
    bool shown;
  } cases[] = {{0, false}, {2, false}, {1, true}};
  for (const Case& c : cases) {
    app->persistent.globalFlags[15] = c.flag;
    ASSERT_TRUE(Open(18, kSongRun)) << game->dump();
    EXPECT_EQ(c.shown, HasButton(kSongExtra5)) << c.flag;
    EXPECT_EQ(c.shown, HasButton(kSongExtra4)) << c.flag;
    EXPECT_TRUE(HasButton(kSongExtra3));
    game->key("cancel");
    ASSERT_TRUE(game->run_until([&] { return app->game.stage == kStageTitle; }, 10));
  }
}

TEST_F(MusicMode, AnExtraPictureCoversTheScreenUntilAClickAndTheButtonsWaitUnderIt) {
  app->persistent.globalFlags[15] = 1;
  ASSERT_TRUE(Open(18, kSongRun)) << game->dump();
  struct Case {
    int x, y;
    int32_t width;  // 13 shows the screen's part of its picture, 14 and 15 the whole picture
  } cases[] = {{1202, 41, 1280}, {965, 43, 1280}, {1086, 43, 1280}};
  for (const Case& c : cases) {
    Click(c.x, c.y);
    ASSERT_EQ(kSongExtraPicture, game->sub_state(18)) << c.x;
    EXPECT_EQ(1, app->buttons.GetTextOrder());
    const std::vector<testenv::SpriteView> shown = SpritesOf(1, 15);
    ASSERT_EQ(1u, shown.size()) << c.x;
    EXPECT_EQ(c.width, shown[0].source.width());
    EXPECT_EQ(0, shown[0].x);
    // A click on the play button under the picture only takes the picture away.
    Click(kPlayX, kTransportY);
    EXPECT_EQ(kSongRun, game->sub_state(18));
    EXPECT_EQ(0, app->buttons.GetTextOrder());
    EXPECT_TRUE(SpritesOf(1, 15).empty());
    EXPECT_EQ(-1, State().playing);
  }
}

TEST_F(MusicMode, TheTabsMakeTheOtherExtrasCurrentOverTheSameStack) {
  struct Case {
    int x;
    int32_t stage;
  } cases[] = {{kGalleryTabX, 20}, {kReminiscenceTabX, 21}};
  for (const Case& c : cases) {
    const int32_t volume = app->system.bgmVolume;
    ASSERT_TRUE(Open(18, kSongRun)) << game->dump();
    const std::vector<int32_t> below = game->stage_stack();
    game->click(c.x, kTabY);
    ASSERT_TRUE(game->run_until([&] { return app->game.stage != 18; }, 10)) << game->dump();
    EXPECT_EQ(c.stage, app->game.stage);
    EXPECT_EQ(below, game->stage_stack());
    EXPECT_EQ(volume, app->system.bgmVolume);
    EXPECT_EQ(kSongEnter, game->sub_state(18));
    // Back at the title for the next case, as the other screen's back button would go.
    app->drawGate.AwaitFrameEnd();
    app->buttons.PopAll();
    TitleStage(*app).SetButtons(0);
    app->game.subState[c.stage] = 0;
    app->PopGameStage();
  }
}

}  // namespace
