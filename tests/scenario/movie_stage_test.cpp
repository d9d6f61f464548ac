// The movie commands: the full-screen movie stage with the real player on the headless backend
// and fixture movies in "movie.fpk", and the bridge movie's wait for the background reader.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/script_flags.h"
#include "platform/time/time.h"
#include "scenario/interpreter_state.h"
#include "scenario/movie_stage.h"
#include "scenario/script_commands.h"
#include "tests/scenario/interpreter_fixture.h"

namespace interptest {
namespace {

using Texts = std::vector<std::string>;

// Movie table rows of the fixture.
constexpr int32_t kWhole = 1;      // half a second of pictures
constexpr int32_t kTruncated = 2;  // the same cut off after its first kilobytes
constexpr int32_t kMissing = 3;    // not in the archive

// Starts from an all-zero command, so an operand a test leaves out is 0. The tests use it for
// opcode 15, where the argument is a movie row and a non-zero kindB forbids skipping, and for
// opcode 5, where the argument is the movie background and valueA the picture that follows it.
ScriptCommand Command(uint32_t opcode, int32_t argument, int32_t kindB = 0, int32_t valueA = 0) {
  ScriptCommand c{};
  c.opcode = opcode;
  c.argument = argument;
  c.kindB = kindB;
  c.valueA = valueA;
  return c;
}

class MovieStageTest : public InterpreterTest {
 protected:
  // Encodes the movies once for the suite; each test then copies the finished archive into its own
  // directory. At 30 pictures a second for 0.5 s a movie has 15 pictures. bg.wmv is for the bridge
  // movie test, which reads it as a background and not through the movie table.
  static void SetUpTestSuite() {
    movies_ = new testenv::TempDir;
    const std::string cmd =
        "cd '" + movies_->path().string() +
        "' && ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x90:rate=30 -t 0.5 "
        "-c:v mpeg1video -q:v 2 -f mpeg whole.mpg && head -c 6000 whole.mpg > cut.mpg && "
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x90:rate=30 -t 0.5 -c:v wmv2 "
        "-f asf bg.wmv && '" +
        testenv::tool_path("fpk").string() + "' pack movie.fpk whole.mpg cut.mpg bg.wmv";
    // The shell steps are joined by &&, so the first failure skips the rest and leaves ok_ false.
    // SetUp reports it, test by test.
    ok_ = testenv::run(cmd) == 0;
  }
  static void TearDownTestSuite() {
    delete movies_;
    movies_ = nullptr;
  }
  void SetUp() override {
    InterpreterTest::SetUp();
    // The test's frames set the movie's pace: the player's thread waits for the clock they move.
    plat::set_clock_driver(true);
    // A fatal failure here keeps the test body from running, but TearDown still runs and gives the
    // clock back.
    ASSERT_TRUE(ok_) << "the fixture movies could not be made";
    std::filesystem::copy_file(movies_->path() / "movie.fpk", dir.path() / "movie.fpk");
    app->tables().Tables().movie[kWhole].name = "whole.mpg";
    app->tables().Tables().movie[kTruncated].name = "cut.mpg";
    app->tables().Tables().movie[kMissing].name = "gone.mpg";
    // The message text equals its key, so the tests can compare a box with the key itself.
    app->messages.Parse("mvLoadFailure=mvLoadFailure\n");
    app->system.movieVolume = 100;
    app->system.masterVolume = 100;
    // The script under the movie only waits, far longer than a test lasts. When the stage pops,
    // the script must therefore be found in the same timed wait, and nothing it does can disturb
    // the checks.
    Build("act A\npart 0 0 plain -> end\n  Wait 100000\n");
    app->game.subState[kStageScript] = kScriptBatch;
    Step();
    ASSERT_EQ(Sub(), kScriptTimedWait);
  }
  void TearDown() override {
    // A test may end with the player still open. It is closed here while app is still in place and
    // before the clock stops being driven by hand.
    app->video.Edit(app->WaitForDrawThread()).Close();
    plat::set_clock_driver(false);
    InterpreterTest::TearDown();
  }
  // The script's PlayMovie of a movie; the stage runs from the next frame.
  void StartMovie(int32_t id, bool skippable) {
    plat::headless_clear_message_boxes();
    // Boxes were cleared just before, so BoxTexts later holds only what this movie reported.
    // Drawing stays paused from this command until the stage has dealt with the movie.
    EXPECT_EQ(ExecuteScriptCommand(*app, *script, Command(15, id, skippable ? 0 : 1)),
              CommandFlow::kEndBatch);
    EXPECT_EQ(app->game.stage, kStageMovie);
    EXPECT_TRUE(app->drawPaused);
  }
  // One frame of 16 ms.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // The clock moves before the step, so the step already sees the new time. The real
      // millisecond after it lets the player's thread catch up.
      plat::advance_clock_ms(16);
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  int32_t MovieSub() const { return app->game.subState[kStageMovie]; }
  // Frames until the stage has popped back to the script, with a little real time for the
  // player's thread; false after max frames.
  bool PlayToTheEnd(int max = 3000) {
    // The stage is tested before each frame, so no frame runs after the pop. The default limit is
    // 3000 frames, or 48 s of driven time, which turns a movie that never ends into a failure
    // instead of a hang.
    for (int i = 0; i < max; ++i) {
      if (app->game.stage == kStageScript) return true;
      Frame();
    }
    return app->game.stage == kStageScript;
  }

  // An attenuation no volume maps to, so that a test sees whether the stage set one.
  static constexpr int32_t kNoVolumeSet = 12345;
  static testenv::TempDir* movies_;
  static bool ok_;
};

testenv::TempDir* MovieStageTest::movies_ = nullptr;
bool MovieStageTest::ok_ = false;

TEST_F(MovieStageTest, AnIdOutsideTheTableEndsWithoutAMessage) {
  // Both ids run in one fixture, so the second pass also needs the first to have left the stage
  // ready for another start. Each takes two steps: the first goes to state 900 without opening
  // anything, the second pops and puts the state back to 0.
  for (int32_t id : {40, -1}) {
    SCOPED_TRACE(id);
    StartMovie(id, true);
    Step();
    EXPECT_EQ(MovieSub(), 900);
    EXPECT_TRUE(app->movieStageShown);
    Step();
    EXPECT_EQ(app->game.stage, kStageScript);
    EXPECT_EQ(MovieSub(), 0);
    EXPECT_FALSE(app->movieStageShown);
    EXPECT_FALSE(app->moviePlaying);
    EXPECT_TRUE(BoxTexts().empty());
  }
}

TEST_F(MovieStageTest, AMovieThatDoesNotOpenReportsAndEnds) {
  // The row has a name but the archive has no such member. The stage reports it once and leaves by
  // the same two steps as a bad id.
  StartMovie(kMissing, false);
  Step();
  EXPECT_EQ(BoxTexts(), Texts{"mvLoadFailure"});
  EXPECT_EQ(MovieSub(), 900);
  Step();
  EXPECT_EQ(app->game.stage, kStageScript);
}

TEST_F(MovieStageTest, ASkippableMovieStopsAtARightClickAndPopsInTheNextFrame) {
  StartMovie(kWhole, true);
  Frame();
  ASSERT_EQ(MovieSub(), 100);
  EXPECT_TRUE(app->video->m_playing);
  EXPECT_FALSE(app->drawPaused);
  EXPECT_TRUE(app->moviePlaying && app->movieStageShown);
  // The button is down for one frame and up in the next. State 900 is reached with the stage still
  // on top; the pop needs one more frame.
  input = kInputRight;
  Frame();
  input = 0;
  Frame();  // released: stopped and closing
  EXPECT_EQ(MovieSub(), 900);
  EXPECT_EQ(app->game.stage, kStageMovie);
  Frame();
  EXPECT_EQ(app->game.stage, kStageScript);
  EXPECT_FALSE(app->movieStageShown);
  EXPECT_EQ(Sub(), kScriptTimedWait);
}

TEST_F(MovieStageTest, AMovieThatMayNotBeSkippedIgnoresClicksAndEndsAtItsEnd) {
  StartMovie(kWhole, false);
  Frame();
  ASSERT_EQ(MovieSub(), 100);
  // Four inputs, each pressed and released, take eight frames or 128 ms. That is well inside the
  // half second, so state 100 shows that the click was ignored and not that the movie was slow to
  // end.
  for (uint32_t bits : {kInputLeft, kInputRight, kInputTouch, kInputPageKey}) {
    input = bits;
    Frame();
    input = 0;
    Frame();
    EXPECT_EQ(MovieSub(), 100);
  }
  EXPECT_TRUE(PlayToTheEnd());
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(MovieStageTest, ATruncatedMovieEnds) {
  StartMovie(kTruncated, false);
  Frame();
  EXPECT_EQ(MovieSub(), 100);
  // The stream breaks off early, and the stage must still see an end. Otherwise the frame limit
  // would run out and this would be false.
  EXPECT_TRUE(PlayToTheEnd());
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_FALSE(app->video->m_playing);
}

TEST_F(MovieStageTest, MovieSoundOffPlaysSilent) {
  struct Case {
    uint8_t movieOff, masterOff;
    int32_t volume;
    bool silent;
  } cases[] = {{0, 0, 100, false}, {1, 0, 100, true}, {0, 1, 100, true}, {0, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.movieOff) + std::to_string(c.masterOff));
    app->system.movieSoundOff = c.movieOff;
    app->system.masterOff = c.masterOff;
    app->system.movieVolume = c.volume;
    // Plants a value the stage cannot produce, so the volume of the previous case cannot pass for
    // this one. The checks below take 0 as full volume and -10000 as silence; a volume setting of
    // 0 gives silence with both switches on as well.
    app->video.SetVolume(kNoVolumeSet);
    StartMovie(kWhole, true);
    Step();
    if (c.silent) {
      EXPECT_EQ(app->video.GetVolume(), -10000);
    } else {
      EXPECT_EQ(app->video.GetVolume(), c.volume == 100 ? 0 : -10000);
    }
    // Ends the movie by a skip: pressed in this step, released in the first frame of PlayToTheEnd.
    // Ten frames are 160 ms, too short for the movie to finish by itself.
    input = kInputLeft;
    Step();
    input = 0;
    ASSERT_TRUE(PlayToTheEnd(10));
  }
}

TEST_F(MovieStageTest, TheQuitQuestionHoldsTheMovieAndNoLetsItPlayOn) {
  // A question that stays up for a second (longer than the whole movie) and is answered "No".
  int questionFrames = 0;
  // Stands in for the question's stage and pops at its 60th call, after about 960 ms. Popping
  // without an answer is what the quit stage takes for "No".
  app->services.stageHandlers[kStageQuery] = [&] {
    if (++questionFrames == 60) app->PopGameStage();
  };
  StartMovie(kWhole, false);
  Frame(3);
  ASSERT_EQ(MovieSub(), 100);
  app->RequestQuit(false);
  // The question lies over the movie, which must be paused and not closed: m_paused is set while
  // both playing flags are off.
  Frame();
  EXPECT_EQ(app->game.stage, kStageQuery);
  EXPECT_TRUE(app->video->m_paused);
  EXPECT_FALSE(app->video->m_playing);
  EXPECT_FALSE(app->moviePlaying);
  Frame(60);
  // The question has popped to the quit stage beneath it, which needs a frame of its own to return
  // to the movie.
  ASSERT_EQ(app->game.stage, kStageQuit);
  Frame();
  ASSERT_EQ(app->game.stage, kStageMovie);
  EXPECT_TRUE(app->video->m_playing);
  EXPECT_TRUE(app->moviePlaying);
  // Held, the movie still has nearly all of its half second to play.
  int frames = 0;
  while (app->game.stage == kStageMovie && frames < 600) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(app->game.stage, kStageScript);
  // About four frames, or 64 ms, had passed before the hold, which leaves some 27 frames. Had the
  // movie run on behind the question it would end almost at once, so 20 separates the two cases
  // with room to spare.
  EXPECT_GE(frames, 20);
  EXPECT_TRUE(BoxTexts().empty());
}

// Without a window, or without the VMR9 option, the rows give the grab mode whatever the third
// flag says. That flag decides only when both others are set: renderless for a full-screen window,
// windowless otherwise.
TEST(MovieRenderMode, FollowsTheWindowAndTheOption) {
  struct Case {
    bool windowed, vmr9, fullscreenWindow;
    MovieRenderMode mode;
  } cases[] = {
      {false, true, false, kMovieRenderGrab},     {false, true, true, kMovieRenderGrab},
      {true, false, false, kMovieRenderGrab},     {true, false, true, kMovieRenderGrab},
      {true, true, true, kMovieRenderRenderless}, {true, true, false, kMovieRenderWindowless},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseMovieRenderMode(c.windowed, c.vmr9, c.fullscreenWindow), c.mode);
}

TEST_F(MovieStageTest, BridgeMovieChecksItsPictureAndGivesUpOnAReaderThatNeverStarts) {
  plat::headless_clear_message_boxes();
  // The first command names a picture number out of range, the second a background that is not a
  // movie. Each reports, ends the batch and leaves the script's stage on top.
  EXPECT_EQ(ExecuteScriptCommand(*app, *script, Command(5, 8000, 0, kBackground)),
            CommandFlow::kEndBatch);
  EXPECT_EQ(ExecuteScriptCommand(*app, *script, Command(5, kBackground, 0, kOtherBackground)),
            CommandFlow::kEndBatch);
  EXPECT_EQ(BoxTexts(), (Texts{"SCRIPT: 範囲外のCG番号です",
                               "SCRIPT: ブリッジムービーにはムービーしか指定できません"}));
  EXPECT_EQ(app->game.stage, kStageScript);

  // The fixture's reader opens but never starts.
  app->game.flags[kFlagViewport] = 200;
  const uint64_t before = plat::now_us();
  EXPECT_EQ(ExecuteScriptCommand(*app, *script, Command(5, kMovieBackground, 0, kOtherBackground)),
            CommandFlow::kEndBatch);
  // The wait happens inside the one command call. It gives up after 3,000,000 microseconds and
  // still enters the deferred stage, so the next picture appears although no movie ran.
  EXPECT_GE(plat::now_us() - before, 3000u * 1000);
  EXPECT_LT(plat::now_us() - before, 3100u * 1000);
  EXPECT_EQ(app->game.stage, kStageDeferredPicture);
  EXPECT_EQ(app->game.backgroundId, kMovieBackground);
  // Drops the calls recorded so far, so that the last check sees only what the next step loaded.
  recorder->Take();
  Step();
  EXPECT_EQ(app->game.stage, kStageScript);
  EXPECT_EQ(app->game.backgroundId, kOtherBackground);
  EXPECT_EQ(app->game.flags[kFlagViewport], 0);
  EXPECT_EQ(recorder->Take(), Calls{"cg bg11.png"});
}

// The fixture's loaders with the real movie background reader.
class ReaderMedia : public RecordingMedia {
 public:
  using RecordingMedia::RecordingMedia;
  // The qualified call goes past RecordingMedia to the real loader. Everything not overridden here
  // is still recorded.
  HRESULT OpenMovieBackground(CFPKWMDX9Reader& reader, const char* member) override {
    return ResourceMedia::OpenMovieBackground(reader, member);
  }
  HRESULT StartMovieBackground(CFPKWMDX9Reader& reader, bool loop) override {
    return ResourceMedia::StartMovieBackground(reader, loop);
  }
};

TEST_F(MovieStageTest, BridgeMoviePlaysUnderTheSceneThenShowsTheNextPicture) {
  ReaderMedia media(*app, dir.path());
  app->media = &media;
  app->tables().Tables().image[kMovieBackground].name = "bg.wmv";
  app->game.flags[kFlagViewport] = 200;
  EXPECT_EQ(ExecuteScriptCommand(*app, *script, Command(5, kMovieBackground, 0, kOtherBackground)),
            CommandFlow::kEndBatch);
  EXPECT_TRUE(app->wmReader->IsRunning());
  EXPECT_EQ(app->game.stage, kStageDeferredPicture);
  EXPECT_EQ(app->game.backgroundId, kMovieBackground);
  // Five frames are 80 ms, so the movie must still be running and the next picture still held
  // back.
  Frame(5);
  EXPECT_EQ(app->game.stage, kStageDeferredPicture);
  int frames = 5;
  while (app->game.stage == kStageDeferredPicture && frames < 600) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(app->game.stage, kStageScript);
  // About half a second of pictures at 16 ms a frame.
  EXPECT_GE(frames, 25);
  EXPECT_EQ(app->game.backgroundId, kOtherBackground);
  EXPECT_EQ(app->game.flags[kFlagViewport], 0);
  EXPECT_TRUE(BoxTexts().empty());
  // The drawn frame has to end before the reader is closed. The recorder is then put back because
  // media is a local object and app->media would otherwise point to it after the test body.
  app->drawGate.AwaitFrameEnd();
  app->wmReader.Edit(app->WaitForDrawThread()).Close();
  app->media = recorder.get();
}

}  // namespace
}  // namespace interptest
