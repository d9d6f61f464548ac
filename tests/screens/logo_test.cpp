// The logo sequence of stage 2 through the dispatcher: the white start, the cross-fade and the
// voice of each logo, the end by time and voice or by a click, the hand-over to the title, the
// empty and the missing list; and the choice of each logo's picture and voice.
#include "screens/logo.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/script_flags.h"
#include "foundation/util.h"
#include "tests/foundation/fpk_fixture.h"
#include "tests/screens/screen_fixture.h"

namespace {

using screentest::ScreenTest;

TEST(LogoDuration, MillisecondsBecomeFramesIn64BitsWithNegativeTimesAsZero) {
  const struct {
    int32_t ms;
    uint32_t frames;
  } cases[] = {{0, 0}, {16, 0}, {1000, 60}, {666, 39}, {-1000, 0}, {INT32_MAX, 128849018u}};
  for (const auto& c : cases) EXPECT_EQ(LogoDurationFrames(c.ms), c.frames) << c.ms;
}

// The generator's next values, from a seed, as the choice sees them (the low 16 bits).
class Draws {
 public:
  explicit Draws(uint32_t seed) { state_.Seed(seed); }
  uint32_t Next() { return state_.Next() & 0xFFFF; }

 private:
  RandomState state_;
};

plat::LocalTime Day(int month, int day, int year = 2026) {
  plat::LocalTime t;
  t.year = uint16_t(year);
  t.month = uint16_t(month);
  t.day = uint16_t(day);
  return t;
}

class LogoChoice : public ::testing::Test {
 protected:
  // The chosen picture and voice as "picture character:voice".
  std::string Choose(const LogoEntry& entry, const plat::LocalTime& today, int32_t setting,
                     uint32_t seed = 1234) {
    app.system.systemVoiceChara = setting;
    SeedRandom(seed);
    LogoSequenceState L;
    SelectLogoContent(app, L, entry, today);
    return L.picture + " " + std::to_string(L.voiceCharacter) + ":" +
           std::to_string(L.voiceNumber);
  }
  CQuillon app;
};

TEST_F(LogoChoice, DatedLinesOfTheDayComeFirstThenUndatedOnesThroughTheSpeakerFilter) {
  LogoEntry e;
  e.pictures = {"only.bmp"};
  e.voices = {{1, 100}, {2, 200}, {1, 5, 12, 24, 0}, {3, 300}, {2, 7, 12, 0, 2026}};
  struct Case {
    const char* what;
    plat::LocalTime today;
    int32_t setting;
    std::vector<std::string> allowed;
  };
  const Case cases[] = {
      {"24 December, any speaker: both dated lines match", Day(12, 24), 0, {"1:5", "2:7"}},
      {"24 December, speaker 1: the dated line", Day(12, 24), 1, {"1:5"}},
      {"24 December of another year, speaker 2: no dated line, so undated",
       Day(12, 24, 2025), 2, {"2:200"}},
      {"25 December, speaker 1: undated lines of character 1", Day(12, 25), 1, {"1:100"}},
      {"a day in May, any speaker: every undated line", Day(5, 3), 0,
       {"1:100", "2:200", "3:300"}},
      {"setting 5 admits no line", Day(12, 24), 5, {"-1:-1"}},
      {"setting 6 admits no line", Day(5, 3), 6, {"-1:-1"}},
      {"setting 9 admits no line", Day(5, 3), 9, {"-1:-1"}},
      {"setting -3 admits no line", Day(5, 3), -3, {"-1:-1"}},
  };
  for (const Case& c : cases) {
    std::map<std::string, int> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      const std::string got = Choose(e, c.today, c.setting, seed);
      ASSERT_EQ(got.substr(0, 9), "only.bmp ") << c.what;
      ++seen[got.substr(9)];
    }
    std::vector<std::string> keys;
    for (const auto& [k, n] : seen) keys.push_back(k);
    EXPECT_EQ(keys, c.allowed) << c.what;
  }
}

TEST_F(LogoChoice, PictureThenVoiceComeFromTheGeneratorInThatOrder) {
  LogoEntry e;
  e.pictures = {"a.bmp", "b.bmp", "c.bmp"};
  e.voices = {{1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}};
  for (uint32_t seed : {7u, 99u, 123456u}) {
    Draws d(seed);
    const uint32_t p = d.Next() % 3, v = d.Next() % 5;
    EXPECT_EQ(Choose(e, Day(5, 3), 0, seed),
              e.pictures[p] + " 1:" + std::to_string(10 + int(v)))
        << seed;
  }
}

TEST_F(LogoChoice, NothingIsDrawnForAnEntryWithoutPicturesAndCandidates) {
  LogoEntry e;
  e.voices = {{2, 20}};
  app.system.systemVoiceChara = 1;
  SeedRandom(55);
  LogoSequenceState sequence;
  SelectLogoContent(app, sequence, e, Day(5, 3));
  RandomState untouched;
  untouched.Seed(55);
  EXPECT_EQ(Random(), untouched.Next()) << "the generator was not drawn";
}

TEST_F(LogoChoice, PairsGoByTheSettingOrTheGeneratorAndOnlyWhenTheCountsAgree) {
  LogoEntry pairs;
  pairs.syncVoice = true;
  pairs.pictures = {"p1.bmp", "p2.bmp"};
  pairs.voices = {{1, 41}, {2, 42}};
  EXPECT_EQ(Choose(pairs, Day(5, 3), 1), "p1.bmp 1:41");
  EXPECT_EQ(Choose(pairs, Day(5, 3), 2), "p2.bmp 2:42");
  for (int32_t setting : {3, 5, -1, INT32_MIN})
    EXPECT_EQ(Choose(pairs, Day(5, 3), setting), " -1:-1") << setting;
  for (uint32_t seed : {3u, 8u}) {
    const uint32_t i = Draws(seed).Next() % 2;
    EXPECT_EQ(Choose(pairs, Day(5, 3), 0, seed),
              pairs.pictures[i] + " " + std::to_string(i + 1) + ":" + std::to_string(41 + i));
  }
  LogoEntry uneven = pairs;
  uneven.pictures.push_back("p3.bmp");
  EXPECT_EQ(Choose(uneven, Day(5, 3), 0), " -1:-1");
  EXPECT_EQ(Choose(uneven, Day(5, 3), 2), " -1:-1");
}

// A voice that plays for a number of frames of the application's counter once started.
// Each stop of a voice still playing is logged as "member@frame".
class FrameVoice : public CDSBSObj {
 public:
  FrameVoice(const CQuillon& app, uint32_t frames, std::string member,
             std::vector<std::string>* cuts)
      : app_(app), frames_(frames), member_(std::move(member)), cuts_(cuts) {}
  bool IsPlaying() override { return playing_ && app_.GetTick() < start_ + frames_; }
  bool Play() override {
    start_ = app_.GetTick();
    return playing_ = true;
  }
  bool PlayLoop() override { return Play(); }
  void Stop() override {
    if (IsPlaying()) cuts_->push_back(member_ + "@" + std::to_string(app_.GetTick()));
    playing_ = false;
  }
  bool SetVolume(int32_t) override { return true; }

 private:
  const CQuillon& app_;
  uint32_t frames_;
  std::string member_;
  std::vector<std::string>* cuts_;
  uint32_t start_ = 0;
  bool playing_ = false;
};

// Backgrounds of one colour per member name, and voices of a length per member name.
class LogoMedia : public screentest::FolderMedia {
 public:
  LogoMedia(const std::filesystem::path& folder, const CQuillon& app)
      : FolderMedia(folder), app_(app) {}
  bool LoadSurface(CDD9Surface& surface, CD3D9* device, const char* member, const char*,
                   bool) override {
    surfaces.emplace_back(member);
    auto it = colours.find(member);
    if (it == colours.end()) return false;
    surface.Release();
    return surface.CreateOffscreen(device, 1280, 720, plat::gpu::kFormatX8R8G8B8, false) &&
           surface.Fill(composetest::FillWord(it->second), 0);
  }
  bool LoadSound(CSoundWrap& holder, CDSObj*, const char* member, const char* archive) override {
    holder.Release();
    played.push_back(std::string(archive) + "/" + member + "@" + std::to_string(app_.GetTick()));
    auto it = voiceFrames.find(member);
    holder.wav = std::make_unique<FrameVoice>(app_, it == voiceFrames.end() ? 0 : it->second,
                                              member, &cuts);
    holder.active = holder.wav.get();
    return true;
  }
  std::map<std::string, uint32_t> colours;
  std::map<std::string, uint32_t> voiceFrames;
  std::vector<std::string> surfaces;
  std::vector<std::string> played;
  std::vector<std::string> cuts;

 private:
  const CQuillon& app_;
};

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;

class LogoStageTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    logoMedia = std::make_unique<LogoMedia>(dir.path(), *app);
    app->media = logoMedia.get();
    logoMedia->colours = {{"red.bmp", kRed}, {"blue.bmp", kBlue}, {"green.bmp", kGreen},
                          {"title.bmp", 0xFF808080u}};
    // Flat system data: sound on, any speaker.
    app->system.systemVoiceChara = 0;
    logo = &AttachLogoScreen(*app);
    app->game.stage = 2;
  }
  void TearDown() override {
    app->drawGate.AwaitFrameEnd();
    app->media = &ResourceMedia::Direct();
    std::filesystem::current_path(old_);
    ScreenTest::TearDown();
  }
  void Conf(const std::string& text) {
    testenv::write_file(dir.path() / "data.fpk", fpkfix::old_archive({{"logo.conf", text}}));
  }
  static std::string Logo(const std::string& picture, int ms, const std::string& voice,
                          bool skippable) {
    return "logo\n{\nimage\n{\n" + picture + "\n}\nvoice\n{\n" + voice + "\n}\ntime\n{\n" +
           std::to_string(ms) + "\n}\n" + (skippable ? "skippable\n" : "") + "}\n";
  }
  // The centre of the frame last drawn.
  uint32_t Shown() { return At(640, 360); }
  const LogoSequenceState& Sequence() const { return logo->Screen().sequence; }
  // Steps until the frame counter reads tick (the frame of that number has run).
  void RunTo(uint32_t tick) {
    while (app->GetTick() <= tick) Step();
  }
  int32_t Sub() const { return app->game.subState[kStageLogo]; }

  std::unique_ptr<LogoMedia> logoMedia;
  LogoStage* logo = nullptr;

 private:
  std::filesystem::path old_;
};

TEST_F(LogoStageTest, TheFirstLogoFadesInFromWhiteAt20FramesAndSpeaksAt60) {
  Conf(Logo("red.bmp", 3000, "1,9100", false));
  logoMedia->voiceFrames["9100.ogg"] = 30;
  std::fill(std::begin(app->layerFlags), std::end(app->layerFlags), uint8_t(1));
  app->game.flags[kFlagStatusBar] = 1;  // the date bar on
  const uint32_t t0 = app->GetTick();
  Step();
  EXPECT_EQ(Sub(), kLogoRunning);
  // Window, characters, cut-in and lower items off, upper items on, the background as it was;
  // the date bar off.
  const uint8_t layers[kLayerCount] = {0, 0, 0, 1, 0, 1};
  EXPECT_TRUE(std::equal(std::begin(layers), std::end(layers), std::begin(app->layerFlags)));
  EXPECT_EQ(app->game.flags[kFlagStatusBar], 0);
  EXPECT_EQ(Shown(), kWhite);
  RunTo(t0 + 19);
  EXPECT_EQ(Shown(), kWhite);
  EXPECT_FALSE(app->effect.active);
  RunTo(t0 + 20);
  ASSERT_TRUE(app->effect.active);
  EXPECT_EQ(app->effect.endFrame - app->effect.startFrame, 39u);
  EXPECT_EQ(app->GetFlag(41), 0) << "the fade took its length";
  RunTo(t0 + 40);
  const uint32_t middle = Shown();
  EXPECT_NE(middle, kWhite);
  EXPECT_NE(middle, kRed);
  RunTo(t0 + 59);
  EXPECT_TRUE(logoMedia->played.empty());
  EXPECT_EQ(Shown(), kRed);
  RunTo(t0 + 60);
  EXPECT_EQ(logoMedia->played, std::vector<std::string>{"CV01.FPK/9100.ogg@" +
                                                        std::to_string(t0 + 60)});
  EXPECT_EQ(logoMedia->surfaces, std::vector<std::string>{"red.bmp"});
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(LogoStageTest, ALogoEndsAtItsTimeOnceItsVoiceHasEndedAndTheNextCutsInAtOnce) {
  // 1000 ms = 60 frames from entry; the voice from frame 60 for 90 frames outlasts it. The
  // second logo has no time and a voice of 10 frames.
  Conf(Logo("red.bmp", 1000, "1,9100", false) + Logo("blue.bmp", 0, "2,9101", false));
  logoMedia->voiceFrames = {{"9100.ogg", 90}, {"9101.ogg", 10}};
  const uint32_t t0 = app->GetTick();
  Step();
  // The first voice plays until frame t0 + 150: in that frame the logo ends, in the next the
  // second takes over.
  RunTo(t0 + 150);
  EXPECT_EQ(Sequence().phase, 3);
  EXPECT_EQ(Sequence().index, 0u);
  RunTo(t0 + 151);
  EXPECT_EQ(Sequence().index, 1u);
  EXPECT_TRUE(app->effect.active);
  EXPECT_EQ(logoMedia->played.back(), "CV02.FPK/9101.ogg@" + std::to_string(t0 + 151));
  RunTo(t0 + 161);
  EXPECT_EQ(Sequence().phase, 3);
  RunTo(t0 + 162);
  EXPECT_EQ(Sub(), kLogoLeave);
}

TEST_F(LogoStageTest, ClicksEndOnlyASkippableLogoAndOnlyFromItsVoiceOn) {
  Conf(Logo("red.bmp", 5000, "1,9100", true) + Logo("blue.bmp", 5000, "1,9101", true) +
       Logo("green.bmp", 1000, "1,9102", false));
  logoMedia->voiceFrames = {{"9100.ogg", 600}, {"9101.ogg", 600}, {"9102.ogg", 100}};
  const uint32_t t0 = app->GetTick();
  Step();
  // Phases 0 and 1 do not look at the input: a press in each, a tap released in phase 1.
  RunTo(t0 + 10);
  Press(kInputLeft);
  RunTo(t0 + 30);
  input = kInputTouch;
  RunTo(t0 + 40);
  input = 0;
  // A button pressed before the voice and held on is no new press.
  RunTo(t0 + 50);
  input = kInputLeft;
  RunTo(t0 + 80);
  ASSERT_EQ(Sequence().phase, 2);
  EXPECT_EQ(Sequence().index, 0u);
  input = 0;
  Step();
  EXPECT_EQ(Sequence().phase, 2) << "a release of the left button ends nothing";
  // A new press ends the logo in its frame; the next one starts with the next frame.
  input = kInputLeft;
  Step();
  EXPECT_EQ(Sequence().phase, 3);
  input = 0;
  Step();
  ASSERT_EQ(Sequence().index, 1u);
  EXPECT_EQ(logoMedia->played.back().substr(0, 18), "CV01.FPK/9101.ogg@");
  // The next logo's voice cut the first one, which was still speaking.
  EXPECT_EQ(logoMedia->cuts,
            std::vector<std::string>{"9100.ogg@" + std::to_string(app->GetTick() - 1)});
  // The tap ends the second on its release.
  input = kInputTouch;
  Step(3);
  EXPECT_EQ(Sequence().phase, 2);
  input = 0;
  Step();
  EXPECT_EQ(Sequence().phase, 3);
  Step();
  ASSERT_EQ(Sequence().index, 2u);
  // The third may not be skipped: presses and taps change nothing until time and voice end.
  const uint32_t third = app->GetTick() - 1;
  for (int i = 0; i < 10; ++i) {
    Press(kInputLeft);
    input = kInputTouch;
    Step();
    input = 0;
    Step();
  }
  EXPECT_EQ(Sequence().index, 2u);
  EXPECT_EQ(Sequence().phase, 2);
  RunTo(third + 99);
  EXPECT_EQ(Sequence().phase, 2);
  RunTo(third + 100);
  EXPECT_EQ(Sequence().phase, 3);
}

TEST_F(LogoStageTest, AfterTheLastLogoTheTitlePictureIsLoadedAndStage3TakesOverWithDrawingHeld) {
  Conf(Logo("red.bmp", 0, "1,9100", false));
  app->game.stageStack = {1};
  const uint32_t t0 = app->GetTick();
  Step();
  RunTo(t0 + 61);
  EXPECT_EQ(Sequence().phase, 3) << "no time, a silent voice: over in phase 2's first frame";
  Step();
  EXPECT_EQ(Sub(), kLogoLeave);
  Step();
  EXPECT_EQ(Sub(), kLogoHandOver);
  EXPECT_FALSE(app->drawPaused);
  EXPECT_EQ(app->game.stage, 2);
  Step();
  EXPECT_EQ(app->game.stage, 3);
  EXPECT_EQ(Sub(), kLogoEnter);
  EXPECT_TRUE(app->drawPaused);
  EXPECT_EQ(app->game.stageStack, std::vector<int32_t>{1});
  EXPECT_EQ(logoMedia->surfaces, (std::vector<std::string>{"red.bmp", "title.bmp"}));
  const uint32_t held = Shown();
  Step(3);
  EXPECT_EQ(Shown(), held) << "the last logo stays on screen";
  EXPECT_EQ(held, kRed);
}

TEST_F(LogoStageTest, AnEmptyListShowsWhiteAndGoesOnToTheTitleWithoutFadeVoiceOrBox) {
  for (const char* text : {"", "// nothing\n", "logo\n{\nimage\nred.bmp\n}\n"}) {
    SCOPED_TRACE(text);
    Conf(text);
    app->game.stage = 2;
    app->SetDrawPaused(false);
    logoMedia->surfaces.clear();
    Step();
    EXPECT_EQ(Sub(), kLogoLeave);
    EXPECT_EQ(Shown(), kWhite);
    Step(2);
    EXPECT_EQ(app->game.stage, 3);
    EXPECT_FALSE(app->effect.active);
    EXPECT_TRUE(logoMedia->played.empty());
    EXPECT_EQ(logoMedia->surfaces, std::vector<std::string>{"title.bmp"});
    EXPECT_TRUE(BoxTexts().empty());
  }
}

TEST_F(LogoStageTest, AMissingOrBrokenFileShowsItsBoxesAndQuitsWithoutAsking) {
  const struct {
    const char* what;
    bool file;
    std::vector<std::string> boxes;
  } cases[] = {
      {"no file", false, {"fileLoadLogoConfFailure"}},
      {"unbalanced", true, {"{}の対応が正しくない", "fileLoadLogoConfFailure"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plat::headless_clear_message_boxes();
    std::filesystem::remove(dir.path() / "data.fpk");
    if (c.file) Conf("logo\n{\n");
    app->game.stage = 2;
    app->game.subState[kStageLogo] = 0;
    app->game.stageStack.clear();
    app->quitPending = false;
    Step();
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(Sub(), kLogoFailed);
    EXPECT_EQ(app->game.stage, 13);
    EXPECT_EQ(app->game.stageStack, std::vector<int32_t>{2});
    EXPECT_EQ(app->game.subState[kStageQuit], 500) << "the quit without its question";
  }
}

TEST_F(LogoStageTest, ALogoWithoutAPictureKeepsTheBackground) {
  // No picture and a silent voice for 100 ms, red for 100 ms, no picture for 1000 ms.
  Conf("logo\n{\nvoice\n{\n1,9100\n}\ntime\n{\n100\n}\n}\n" +
       Logo("red.bmp", 100, "1,9101", false) + "logo\n{\ntime\n{\n1000\n}\n}\n");
  const uint32_t t0 = app->GetTick();
  Step();
  RunTo(t0 + 61);
  EXPECT_EQ(Sequence().index, 0u);
  EXPECT_EQ(Shown(), kWhite) << "white faded into white";
  RunTo(t0 + 68);
  EXPECT_EQ(Sequence().index, 1u);
  RunTo(t0 + 69);
  ASSERT_EQ(Sequence().index, 2u);
  RunTo(t0 + 120);
  EXPECT_EQ(Sequence().index, 2u);
  EXPECT_EQ(Shown(), kRed) << "red faded into red";
  EXPECT_EQ(logoMedia->surfaces, std::vector<std::string>{"red.bmp"});
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
