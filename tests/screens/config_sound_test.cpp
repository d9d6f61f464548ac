// The Sound page's controls over a recording sound service: each switch flips its own byte and
// does only its own immediate effect, the test buttons play their sounds without a click, the
// voice options store and mark, the speaker choice marks, stores and speaks event 40, and the
// sliders reach their setters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/quillon.h"
#include "screens/config_pages.h"
#include "screens/config_settings.h"
#include "tests/screens/screen_fixture.h"
#include "screens/config_screen_state.h"

namespace {

using screentest::ScreenTest;

// Records the sounds asked for ("member@archive"); every load succeeds without a sound object.
class SoundMedia : public screentest::FolderMedia {
 public:
  using FolderMedia::FolderMedia;
  bool LoadSound(CSoundWrap&, CDSObj*, const char* member, const char* archive) override {
    sounds.push_back(std::string(member) + "@" + archive);
    return true;
  }
  bool LoadVoice(COGGS&, CDSObj*, const char* member, const char* archive) override {
    sounds.push_back(std::string(member) + "@" + archive);
    return true;
  }
  std::vector<std::string> sounds;
};

constexpr const char* kClick = "click.ogg@se.fpk";

class ConfigSoundTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    soundMedia = std::make_unique<SoundMedia>(dir.path());
    app->media = soundMedia.get();
    auto ogg = [](ResourceEntry& e, const char* name) {
      e.name = name;
      e.type = kResourceOgg;
    };
    ogg(app->tables().Tables().se[1], "click.ogg");  // system sound 0
    ogg(app->tables().Tables().se[6], "test.ogg");
    ogg(app->tables().Tables().se[7], "rain.ogg");
    ogg(app->tables().Tables().bgm[2], "tune.ogg");
    app->system.masterVolume = 100;
    for (int32_t* v : {&app->system.bgmVolume, &app->system.seVolume, &app->system.voiceVolume,
                       &app->system.systemSeVolume, &app->system.bgcvVolume})
      *v = 50;
    for (int32_t& v : app->system.charaVoiceVolume) v = 100;
    app->configScreen->page = 2;
    app->configScreen->testVoice = -1;
    app->SetConfigButtons(2);
  }
  void TearDown() override {
    app->drawGate.AwaitFrameEnd();
    app->media = media.get();
    ScreenTest::TearDown();
  }
  // The game as the screen finds it: music 2 on, looping effect 7, background voice 1.
  void Playing() {
    app->game.bgmId = 2;
    app->game.loopSeId = 7;
    app->game.bgcvId = 1;
    soundMedia->sounds.clear();
    voices.clear();
  }
  std::vector<uint8_t> Bytes() const {
    const auto* p = reinterpret_cast<const uint8_t*>(&app->system);
    return std::vector<uint8_t>(p, p + sizeof(SystemData));
  }
  std::unique_ptr<SoundMedia> soundMedia;
};

TEST_F(ConfigSoundTest, EachSwitchFlipsItsByteAndDoesOnlyItsOwnEffect) {
  struct Case {
    int32_t id;
    size_t offset;
    // After switching off: what the game remembers.
    int32_t bgm, loopSe, bgcv;
    // Sounds asked for when switched on again, after the click.
    std::vector<std::string> onAgain;
  } cases[] = {
      {11, 5, 2, 7, 1, {"tune.ogg@bgm.fpk"}},  // the music kept, started again when on
      {12, 7, 2, -1, 1, {}},                   // the effects stopped (the loop forgotten)
      {13, 8, 2, 7, 1, {}},
      {14, 9, 2, 7, 1, {}},
      {15, 6, 2, 7, 1, {}},                    // a voice speaking is not cut
      {16, 10, 2, 7, -1, {}},                  // the background voice stopped
      {31, 42, 2, 7, 1, {}},
      {33, 44, 2, 7, 1, {}},
      {35, 46, 2, 7, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Playing();
    const std::vector<uint8_t> before = Bytes();
    ASSERT_TRUE(ClickConfigSoundControl(*app, c.id));
    std::vector<uint8_t> after = Bytes();
    EXPECT_EQ(1, after[c.offset]);
    after[c.offset] = before[c.offset];
    EXPECT_EQ(before, after) << "another byte changed";
    EXPECT_EQ(c.bgm, app->game.bgmId);
    EXPECT_EQ(c.loopSe, app->game.loopSeId);
    EXPECT_EQ(c.bgcv, app->game.bgcvId);
    EXPECT_EQ(std::vector<std::string>{kClick}, soundMedia->sounds);
    EXPECT_TRUE(app->buttons.Find(c.id)->id == c.id) << "the switch is a button again";
    soundMedia->sounds.clear();
    ASSERT_TRUE(ClickConfigSoundControl(*app, c.id));
    EXPECT_EQ(0, Bytes()[c.offset]);
    // The click comes before the flip: with the system sounds still off it is not heard.
    std::vector<std::string> expected;
    if (c.id != 13) expected.push_back(kClick);
    expected.insert(expected.end(), c.onAgain.begin(), c.onAgain.end());
    EXPECT_EQ(expected, soundMedia->sounds);
    EXPECT_TRUE(voices.empty());
  }
}

TEST_F(ConfigSoundTest, TestButtonsPlayTheirSoundsWithoutAClick) {
  struct Case {
    int32_t id;
    std::vector<std::string> sounds;
    int32_t testVoice, bgcv;
  } cases[] = {
      {18, {"test.ogg@se.fpk"}, -1, 1},      // sound-effect entry 6
      {20, {"1008.ogg@bgcv.fpk"}, -1, 1008},  // until the screen closes
      {43, {"9010.ogg@CV01.FPK"}, 1, 1},
      {45, {"9010.ogg@CV03.FPK"}, 3, 1},
      {47, {"9010.ogg@CV05.FPK"}, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Playing();
    app->configScreen->testVoice = -1;
    ASSERT_TRUE(ClickConfigSoundControl(*app, c.id));
    EXPECT_EQ(c.sounds, soundMedia->sounds);
    EXPECT_EQ(c.testVoice, app->configScreen->testVoice);
    EXPECT_EQ(c.bgcv, app->game.bgcvId);
  }
  // A switched-off slot stays silent, yet its button names the test voice.
  Playing();
  app->system.charaVoiceOff[1] = 1;
  ASSERT_TRUE(ClickConfigSoundControl(*app, 44));
  EXPECT_TRUE(soundMedia->sounds.empty());
  EXPECT_EQ(2, app->configScreen->testVoice);
}

TEST_F(ConfigSoundTest, VoiceOptionsStoreWithAClickAndMark) {
  struct Case {
    int32_t id;
    uint8_t cut, loop;
  } cases[] = {{21, 1, 0}, {23, 1, 1}, {22, 0, 1}, {24, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Playing();
    ASSERT_TRUE(ClickConfigSoundControl(*app, c.id));
    EXPECT_EQ(c.cut, app->system.voiceCutOnAdvance);
    EXPECT_EQ(c.loop, app->system.voiceLoop);
    EXPECT_EQ(std::vector<std::string>{kClick}, soundMedia->sounds);
    EXPECT_NE(c.id, app->buttons.Find(c.id)->id) << "marked, no button";
    const int32_t other = c.id % 2 ? c.id + 1 : c.id - 1;
    EXPECT_EQ(other, app->buttons.Find(other)->id);
  }
}

TEST_F(ConfigSoundTest, ASpeakerIsMarkedStoredAndSpeaksEventFortyWithoutAClick) {
  for (int32_t id : {27, 25, 29}) {
    SCOPED_TRACE(id);
    Playing();
    ASSERT_TRUE(ClickConfigSoundControl(*app, id));
    EXPECT_EQ(id - 25, app->system.systemVoiceChara);
    EXPECT_EQ(std::vector<int>{40}, voices);
    EXPECT_TRUE(soundMedia->sounds.empty());
    for (int32_t other = 25; other <= 29; ++other)
      EXPECT_EQ(other != id, app->buttons.Find(other)->id == other) << other;
  }
}

TEST_F(ConfigSoundTest, OnlyThePagesOwnControlsAreTaken) {
  for (int32_t id : {-1, 0, 1, 8, 17, 30, 36, 42, 48, 99}) {
    SCOPED_TRACE(id);
    Playing();
    const std::vector<uint8_t> before = Bytes();
    EXPECT_FALSE(ClickConfigSoundControl(*app, id));
    EXPECT_EQ(before, Bytes());
    EXPECT_TRUE(soundMedia->sounds.empty());
  }
}

}  // namespace
