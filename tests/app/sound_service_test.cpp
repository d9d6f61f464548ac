// The sound service over recording sound objects and loaders: which object is loaded, played,
// stopped and set to which attenuation, the remembered ids, the BGM fade schedule and the boxes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "app/resource_media.h"
#include "app/script_flags.h"
#include "app/sound_policy.h"
#include "foundation/util.h"
#include "platform/audio/audio.h"
#include "tests/app/app_fixture.h"
#include "tests/app/recording_sound.h"

namespace {

using apptest::AppTest;
using Calls = std::vector<std::string>;

using apptest::RecordingSound;

// Loads into the channels recording objects (and into the voice object a real silent buffer of
// the manual device, whose volume and play state the tests read); members in `failing` fail.
class RecordingMedia : public ResourceMedia {
 public:
  // The application is kept to recognise its channels by address; see ChannelName.
  explicit RecordingMedia(CQuillon& app) : app_(app) {}

  bool LoadSound(CSoundWrap& holder, CDSObj*, const char* member, const char* archive) override {
    const std::string channel = ChannelName(holder);
    // As a real load: the holder keeps the new object, loaded or not.
    holder.Release();
    // Logged after the release, so replacing an object reads as Free, then Load.
    log.push_back(channel + ".Load " + member + " " + archive);
    holder.wav =
        std::make_unique<RecordingSound>([this](std::string c) { log.push_back(std::move(c)); },
                                         channel);
    // active is a plain pointer into the object that wav owns, and is what the service acts on;
    // both must change together.
    holder.active = holder.wav.get();
    return !failing.count(member);
  }
  bool LoadVoice(COGGS& voice, CDSObj* device, const char* member, const char* archive) override {
    log.push_back(std::string("cv.Load ") + member + " " + archive);
    // Unlike LoadSound, a failing voice load creates nothing, so a voice without a buffer is how
    // the tests recognise it.
    if (failing.count(member)) return false;
    const plat::WaveFormat format = plat::pcm_format(44100, 1, 16);
    return device->CreateStaticBuffer(&voice, &format, 4410);
  }

  // Hands over the log and leaves it empty, so each check sees just the calls made since the
  // previous Take.
  Calls Take() { return std::exchange(log, {}); }

  Calls log;
  std::set<std::string> failing;

 private:
  // The character voice channel is absent because it is a COGGS and goes through LoadVoice, which
  // writes its own prefix.
  std::string ChannelName(const CSoundWrap& holder) const {
    if (&holder == &app_.sound().bgm()) return "bgm";
    if (&holder == &app_.sound().se()) return "se";
    if (&holder == &app_.sound().systemSe()) return "systemSe";
    if (&holder == &app_.sound().bgcv()) return "bgcv";
    return "?";
  }
  CQuillon& app_;
};

class SoundServiceTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    plat::AudioConfig audio;
    audio.backend = plat::AudioBackend::Manual;
    // The audio configuration has to be in place before Restart initialises the device.
    plat::configure_audio(audio);
    Restart();
  }
  void TearDown() override {
    // The application goes first by hand. Members are destroyed in reverse order, which would end
    // media while recording objects still held by the application carry a callback into its log.
    app.reset();
    AppTest::TearDown();
  }
  // A fresh application object with the configuration defaults (master 100, BGM 10, voice
  // 100, SE 50, system sounds 27, movie 30, background voice 70) and a few table entries.
  void Restart() {
    // The old application is destroyed while the old media still exists, for the same reason as in
    // TearDown; only then may media be replaced.
    app.reset();
    app = std::make_unique<CQuillon>();
    media = std::make_unique<RecordingMedia>(*app);
    // The application gets a plain pointer, so ownership stays with the fixture.
    app->media = media.get();
    ASSERT_TRUE(app->sound().device().Init(nullptr, false));
    app->ResetGameState();
    app->ResetConfig();
    // Each text names its key, then the arguments.
    app->messages.Parse(
        "sndLoadSEFailure=sndLoadSEFailure %d\n"
        "sndLoadCVFailure=sndLoadCVFailure %d %d\n"
        "sndLoadBGCVFailure=sndLoadBGCVFailure %d\n"
        "fileLoadCVFailure=fileLoadCVFailure %d %d %d\n"
        "fileLoadBGCVFailure=fileLoadBGCVFailure %d\n");
    // Entries 0 to 7 get names; a higher id such as 20 stands for music without a table entry.
    for (int id = 0; id < 8; ++id) {
      app->tables().Tables().bgm[id].name = ("m" + std::to_string(id) + ".ogg").c_str();
      app->tables().Tables().se[id].name = ("s" + std::to_string(id) + ".ogg").c_str();
    }
    // The first two are the table names of id 7; the other two are the file names that voices 13
    // and 666 are formatted to, with four digits.
    media->failing = {"m7.ogg", "s7.ogg", "0013.ogg", "0666.ogg"};
    plat::headless_clear_message_boxes();
  }
  Calls Take() { return media->Take(); }
  // Reading the boxes also clears them, so a second call returns just the newer ones.
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : Boxes()) out.push_back(Utf8(b.text));
    plat::headless_clear_message_boxes();
    return out;
  }
  int VoiceVolume() const {
    // Attenuations run from -10000 to 0, so 1 cannot be a real volume and stands for no loaded
    // voice.
    return app->sound().cv().m_buffer ? app->sound().cv().m_buffer->volume() : 1;
  }

  std::unique_ptr<CQuillon> app;
  std::unique_ptr<RecordingMedia> media;
};

// --- BGM

enum class Before { kNothing, kPlaying, kFading };

// One starting state, one call and everything expected afterwards. The ids and the loop flag are
// checked in each row, the remaining fade fields just where fadeActive is 1.
struct BgmRow {
  const char* name;
  Before before;  // nothing: bgmId -1; playing: BGM 1 looped; fading: from 1 towards 2
  uint8_t bgmOff, masterOff;
  std::function<bool(CQuillon&)> call;
  Calls calls;
  bool result;
  int32_t bgmId;
  uint8_t bgmLoop;
  uint8_t fadeActive;
  int32_t fadeNext;  // checked while a fade is active
  uint8_t fadeLoop;
};

// At the defaults the music volume is 100 * 10 / 100 = 10, which is the -2000 in the rows. What a
// call does depends on the state before it: with music playing, ChangeBGM arms a fade and loads
// nothing, with nothing playing it starts the new music at once, and during a fade both play and
// change just replace the target.
TEST_F(SoundServiceTest, BgmRowsPlayStopAndChange) {
  const auto play = [](int32_t id) { return [id](CQuillon& a) { return a.sound().PlayBGM(id); }; };
  const auto once = [](int32_t id) {
    return [id](CQuillon& a) { return a.sound().PlayBGMOnce(id); };
  };
  // StopBGM's result plays no part here, so the wrapper returns true to fit the common signature.
  const auto stop = [](CQuillon& a) {
    a.sound().StopBGM();
    return true;
  };
  const auto change = [](int32_t id) {
    // ChangeBGM reports success as 0, while PlayBGM returns true; the comparison brings both to
    // one meaning.
    return [id](CQuillon& a) { return a.sound().ChangeBGM(id) == 0; };
  };
  // Three outcomes for the id are easy to mix up. A plain stop keeps it, so the music can be
  // started again; a stop during a fade sets it to -1 and lets the fade run on towards silence; a
  // failed load also sets it to -1, after the old object has been freed. With music switched off,
  // play stops what sounds but still remembers the new id and reports success.
  const BgmRow rows[] = {
      {"play", Before::kNothing, 0, 0, play(3),
       {"bgm.Load m3.ogg bgm.fpk", "bgm.SetVolume -2000", "bgm.PlayLoop"}, true, 3, 1, 0, 0, 0},
      {"play once", Before::kNothing, 0, 0, once(3),
       {"bgm.Load m3.ogg bgm.fpk", "bgm.SetVolume -2000", "bgm.Play"}, true, 3, 0, 0, 0, 0},
      {"play replaces the playing BGM", Before::kPlaying, 0, 0, play(3),
       {"bgm.Free", "bgm.Load m3.ogg bgm.fpk", "bgm.SetVolume -2000", "bgm.PlayLoop"}, true, 3,
       1, 0, 0, 0},
      {"play switched off only remembers", Before::kPlaying, 1, 0, play(3), {"bgm.Stop"}, true,
       3, 1, 0, 0, 0},
      {"play with the master off only remembers", Before::kPlaying, 0, 1, once(3), {"bgm.Stop"},
       true, 3, 0, 0, 0, 0},
      {"play during a fade redirects it", Before::kFading, 0, 0, play(3), {}, true, 3, 1, 1, 3,
       1},
      {"play once during a fade", Before::kFading, 0, 0, once(3), {}, true, 3, 1, 1, 3, 0},
      {"play -1 stops", Before::kPlaying, 0, 0, play(-1), {"bgm.Stop"}, true, -1, 1, 0, 0, 0},
      {"failed load", Before::kPlaying, 0, 0, play(7), {"bgm.Free", "bgm.Load m7.ogg bgm.fpk"},
       false, -1, 1, 0, 0, 0},
      {"no table entry", Before::kNothing, 0, 0, play(20), {}, false, -1, 1, 0, 0, 0},
      {"stop keeps the id", Before::kPlaying, 0, 0, stop, {"bgm.Stop"}, true, 1, 1, 0, 0, 0},
      {"stop during a fade ends it in silence", Before::kFading, 0, 0, stop, {}, true, -1, 1, 1,
       -1, 1},
      {"change switched off remembers", Before::kPlaying, 1, 0, change(3), {}, true, 3, 1, 0, 0,
       0},
      {"change to the same id", Before::kPlaying, 0, 0, change(1), {}, true, 1, 1, 0, 0, 0},
      {"change during a fade redirects it", Before::kFading, 0, 0, change(3), {}, true, 3, 1, 1,
       3, 1},
      {"change with nothing playing starts at once", Before::kNothing, 0, 0, change(3),
       {"bgm.Load m3.ogg bgm.fpk", "bgm.SetVolume -2000", "bgm.PlayLoop"}, true, 3, 1, 0, 0, 0},
      {"change arms the fade", Before::kPlaying, 0, 0, change(3), {}, true, 3, 1, 1, 3, 1},
      {"change to -1 fades to silence", Before::kPlaying, 0, 0, change(-1), {}, true, -1, 1, 1,
       -1, 1},
  };
  for (const BgmRow& r : rows) {
    SCOPED_TRACE(r.name);
    Restart();
    // A start other than 0 shows that the end frame is counted from the current tick: 500 + 120 =
    // 620.
    app->tick = 500;
    if (r.before != Before::kNothing) {
      ASSERT_TRUE(app->sound().PlayBGM(1));
    }
    if (r.before == Before::kFading) {
      ASSERT_EQ(app->sound().ChangeBGM(2), 0);
    }
    // Drops the calls of the preparation, so the row lists only what its own call causes.
    Take();
    // The switches are set after the preparation; set earlier, they would keep BGM 1 from playing
    // at all.
    app->system.bgmOff = r.bgmOff;
    app->system.masterOff = r.masterOff;
    EXPECT_EQ(r.call(*app), r.result);
    EXPECT_EQ(Take(), r.calls);
    EXPECT_EQ(app->game.bgmId, r.bgmId);
    EXPECT_EQ(app->game.bgmLoop, r.bgmLoop);
    EXPECT_EQ(app->sound().bgmFade().active, r.fadeActive);
    // These values hold for a redirected fade too: it still comes from BGM 1 over the same frames,
    // and just nextBgm and loop follow the new request.
    if (r.fadeActive) {
      EXPECT_EQ(app->sound().bgmFade().nextBgm, r.fadeNext);
      EXPECT_EQ(app->sound().bgmFade().loop, r.fadeLoop);
      EXPECT_EQ(app->sound().bgmFade().fromBgm, 1);
      EXPECT_EQ(app->sound().bgmFade().startFrame, 500u);
      EXPECT_EQ(app->sound().bgmFade().duration, 120u);
      EXPECT_EQ(app->sound().bgmFade().endFrame, 620u);
    }
    // A failed music load is reported by the result alone, without a message box, unlike effects
    // and voices.
    EXPECT_TRUE(BoxTexts().empty());
  }
}

// The flag is in milliseconds and is used up by the change that reads it. 500 gives 500 * 60 /
// 1000 = 30 frames, while 1 and -500 both end at the minimum of 1.
TEST_F(SoundServiceTest, FadeLengthFromTheScriptFlagAppliesToOneChange) {
  const struct {
    int32_t flag;
    uint32_t frames;
  } rows[] = {{500, 30}, {1, 1}, {-500, 1}, {2147483647, 128849018}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.flag);
    Restart();
    app->tick = 1000;
    ASSERT_TRUE(app->sound().PlayBGM(1));
    app->game.flags[kFlagBgmChangeLength] = r.flag;
    app->sound().ChangeBGM(2);
    EXPECT_EQ(app->sound().bgmFade().duration, r.frames);
    EXPECT_EQ(app->sound().bgmFade().endFrame, 1000 + r.frames);
    // Resetting the flag to 0 is what brings the next change back to the default length.
    EXPECT_EQ(app->game.flags[kFlagBgmChangeLength], 0);
    // The fade ends in its end frame, and the next change fades over the usual 120 frames.
    app->tick = 1000 + r.frames;
    // The stage step compares the fade with the tick it finds on entry, so setting the tick to the
    // end frame is enough for one update to finish the fade, however long it is.
    app->UpdateGameStage();
    EXPECT_EQ(app->sound().bgmFade().active, 0);
    EXPECT_EQ(app->game.bgmId, 2);
    app->sound().ChangeBGM(3);
    EXPECT_EQ(app->sound().bgmFade().duration, 120u);
  }
}

// --- volumes

TEST_F(SoundServiceTest, SettersRefuseVolumesAbove100AndSetOnlyActiveObjects) {
  using Setter = int32_t (SoundService::*)(uint32_t);
  // The four channels built on a CSoundWrap follow the same rules, so the setters are called
  // through member pointers; load puts an object into the channel first.
  const struct {
    const char* channel;
    Setter set;
    std::function<void(CQuillon&)> load;
  } channels[] = {
      {"bgm", &SoundService::SetBGMVolume, [](CQuillon& a) { a.sound().PlayBGM(1); }},
      {"se", &SoundService::SetSEVolume, [](CQuillon& a) { a.sound().PlaySE(1); }},
      {"systemSe", &SoundService::SetSystemSEVolume,
       [](CQuillon& a) { a.sound().PlaySystemSE(0); }},
      {"bgcv", &SoundService::SetBGCVVolume, [](CQuillon& a) { a.sound().PlayBGCV(3, true); }},
  };
  for (const auto& c : channels) {
    SCOPED_TRACE(c.channel);
    Restart();
    // Without an object nothing is set.
    EXPECT_EQ((app->sound().*c.set)(40), 0);
    EXPECT_EQ(Take(), Calls{});
    c.load(*app);
    Take();
    const std::string name = c.channel;
    EXPECT_EQ((app->sound().*c.set)(101), -1);
    // As an unsigned value -1 is 4294967295, so the same upper limit refuses it.
    EXPECT_EQ((app->sound().*c.set)(uint32_t(-1)), -1);
    EXPECT_EQ(Take(), Calls{});
    EXPECT_EQ((app->sound().*c.set)(10), 0);
    app->system.masterVolume = 50;
    EXPECT_EQ((app->sound().*c.set)(50), 0);
    app->system.masterVolume = 0;
    EXPECT_EQ((app->sound().*c.set)(100), 0);
    app->system.masterVolume = 200;  // a damaged "system.dat"
    EXPECT_EQ((app->sound().*c.set)(50), 0);
    app->system.masterVolume = -5;
    EXPECT_EQ((app->sound().*c.set)(50), 0);
    // The setter combines its argument with the master volume at the time of the call. In order:
    // 100 * 10 / 100 = 10 gives -2000, 50 * 50 / 100 = 25 gives -1204, master 0 gives -10000, 200
    // * 50 / 100 = 100 gives 0, and a negative product is held at 0, so -10000 again. The two
    // refused calls log nothing.
    EXPECT_EQ(Take(), (Calls{name + ".SetVolume -2000", name + ".SetVolume -1204",
                             name + ".SetVolume -10000", name + ".SetVolume 0",
                             name + ".SetVolume -10000"}));
  }
}

TEST_F(SoundServiceTest, MovieVolumeReachesThePlayerWithNoMovieOpen) {
  EXPECT_EQ(app->sound().SetMovieVolume(30), 0);
  // 100 * 30 / 100 = 30, or -1045. The refused 101 must leave this value in place, and 50 * 80 /
  // 100 = 40 then gives -795.
  EXPECT_EQ(app->video.GetVolume(), -1045);
  EXPECT_EQ(app->sound().SetMovieVolume(101), -1);
  EXPECT_EQ(app->video.GetVolume(), -1045);
  app->system.masterVolume = 50;
  EXPECT_EQ(app->sound().SetMovieVolume(80), 0);
  EXPECT_EQ(app->video.GetVolume(), -795);
}

TEST_F(SoundServiceTest, VoiceVolumeScalesBySlotAndIsAlwaysSet) {
  // The voice must be loaded first, since the volume is read back from its real buffer.
  ASSERT_EQ(app->sound().PlayCV(7, 130, false), 0);
  app->system.charaVoiceVolume[4] = 50;
  // Character 7 uses slot 4, so 80 * 50 / 100 = 40 gives -795. Characters 0 and 120 have no slot,
  // so just the 80 counts, giving -193. A slot volume of 300 makes 50 into 150, which is held at
  // 100.
  const struct {
    uint32_t volume;
    int32_t character;
    int32_t master;
    int32_t slotVolume;
    int32_t result, attenuation;
  } rows[] = {{80, 7, 100, 50, 0, -795},      {80, 0, 100, 50, 0, -193},
              {80, 120, 100, 50, 0, -193},    {100, 119, 100, 300, 0, 0},
              {50, 7, 100, 300, 0, 0},        {100, 7, -5, 100, 0, -10000},
              {101, 7, 100, 100, -1, 0},      {uint32_t(-1), 7, 100, 100, -1, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.volume);
    // Puts a known 0 into the buffer, so the refused rows show that SetCVVolume left it untouched.
    app->sound().cv().SetVolume(0);
    app->system.masterVolume = r.master;
    app->system.charaVoiceVolume[4] = r.slotVolume;
    EXPECT_EQ(app->sound().SetCVVolume(r.volume, r.character), r.result);
    EXPECT_EQ(VoiceVolume(), r.attenuation);
  }
}

// --- effects, voices, background voices, system sounds

struct PlayRow {
  // As in the music rows, before prepares the state and its calls are dropped; call is the one
  // under test. The ids and box texts are those expected after it.
  const char* name;
  std::function<void(CQuillon&)> before;
  std::function<int32_t(CQuillon&)> call;
  Calls calls;
  int32_t result;
  int32_t loopSeId, bgcvId;
  std::vector<std::string> boxes;
};

// The default volumes give the attenuations: effects at 50 give -602, system sounds at 27 give
// -1137, and background voices at 70 give -309. A call that uses the effect channel stops and
// frees its previous object before it loads the next, which is why rows that start from a looping
// effect begin with Stop and Free.
TEST_F(SoundServiceTest, EffectAndBackgroundVoiceRows) {
  const auto none = [](CQuillon&) {};
  const auto looping = [](CQuillon& a) { a.sound().PlaySELoop(2); };
  const auto bgcv = [](CQuillon& a) { a.sound().PlayBGCV(3, true); };
  const PlayRow rows[] = {
      {"effect",
       none,
       [](CQuillon& a) { return a.sound().PlaySE(1); },
       {"se.Load s1.ogg se.fpk", "se.SetVolume -602", "se.Play"},
       0,
       -1,
       -1,
       {}},
      {"looped effect",
       none,
       [](CQuillon& a) { return a.sound().PlaySELoop(1); },
       {"se.Load s1.ogg se.fpk", "se.SetVolume -602", "se.PlayLoop"},
       0,
       1,
       -1,
       {}},
      {"an effect ends the looped one",
       looping,
       [](CQuillon& a) { return a.sound().PlaySE(1); },
       {"se.Stop", "se.Free", "se.Load s1.ogg se.fpk", "se.SetVolume -602", "se.Play"},
       0,
       -1,
       -1,
       {}},
      {"effects off remember the looped effect",
       looping,
       [](CQuillon& a) {
         // Set inside the call, because the looped effect of the preparation can start only while
         // effects are on. The id is still remembered, so the loop can be resumed later.
         a.system.seOff = 1;
         return a.sound().PlaySELoop(1);
       },
       {"se.Stop", "se.Free"},
       0,
       1,
       -1,
       {}},
      {"an effect while effects are off forgets the looped one",
       looping,
       [](CQuillon& a) {
         // A one-shot effect replaces the looped one as the remembered state even when nothing
         // sounds, so loopSeId falls to -1.
         a.system.seOff = 1;
         return a.sound().PlaySE(1);
       },
       {"se.Stop", "se.Free"},
       0,
       -1,
       -1,
       {}},
      {"failed looped effect",
       looping,
       [](CQuillon& a) { return a.sound().PlaySELoop(7); },
       {"se.Stop", "se.Free", "se.Load s7.ogg se.fpk"},
       -1,
       -1,
       -1,
       {"sndLoadSEFailure 7"}},
      {"stop effect",
       looping,
       [](CQuillon& a) { return a.sound().StopSE(); },
       {"se.Stop"},
       0,
       -1,
       -1,
       {}},
      {"system sound on the system channel",
       looping,
       [](CQuillon& a) {
         // The system channel is separate, so looped effect 2 is not touched. System sound 0 plays
         // effect table entry 1: the entry is the sound's number plus one.
         a.sound().PlaySystemSE(0);
         return 0;
       },
       {"systemSe.Load s1.ogg se.fpk", "systemSe.SetVolume -1137", "systemSe.Play"},
       0,
       2,
       -1,
       {}},
      {"system sound 5 is an ordinary effect",
       looping,
       [](CQuillon& a) {
         // By the same step this is entry 6, but it goes through the effect channel, so it ends
         // the looped effect and uses the effect volume.
         a.sound().PlaySystemSE(5);
         return 0;
       },
       {"se.Stop", "se.Free", "se.Load s6.ogg se.fpk", "se.SetVolume -602", "se.Play"},
       0,
       -1,
       -1,
       {}},
      {"system sound 6 is system voice 14",
       none,
       [](CQuillon& a) {
         // The speaker setting picks the archive, here CV02.FPK, and event 14 picks voice 9010. It
         // still plays at the volume of system sounds and not of voices.
         a.system.systemVoiceChara = 2;
         a.sound().PlaySystemSE(6);
         return 0;
       },
       {"systemSe.Load 9010.ogg CV02.FPK", "systemSe.SetVolume -1137", "systemSe.Play"},
       0,
       -1,
       -1,
       {}},
      {"system sounds 4, 7, 8 and -1 play nothing",
       looping,
       [](CQuillon& a) {
         // These numbers leave both channels alone; the looped effect is not even stopped.
         for (int k : {4, 7, 8, -1}) a.sound().PlaySystemSE(k);
         return 0;
       },
       {},
       0,
       2,
       -1,
       {}},
      {"system sounds off",
       none,
       [](CQuillon& a) {
         a.system.systemSeOff = 1;
         a.sound().PlaySystemSE(1);
         return 0;
       },
       {},
       0,
       -1,
       -1,
       {}},
      {"failed system sound",
       none,
       [](CQuillon& a) {
         // System sound 2 uses entry 3, which is given a failing name here. The box names the
         // table entry, 3, and not the system sound.
         a.tables().Tables().se[3].name = "s7.ogg";
         a.sound().PlaySystemSE(2);
         return 0;
       },
       {"systemSe.Load s7.ogg se.fpk"},
       0,
       -1,
       -1,
       {"sndLoadSEFailure 3"}},
      {"background voice",
       none,
       [](CQuillon& a) { return a.sound().PlayBGCV(3, true); },
       {"bgcv.Load 0003.ogg bgcv.fpk", "bgcv.SetVolume -309", "bgcv.PlayLoop"},
       0,
       -1,
       3,
       {}},
      {"background voice once",
       none,
       [](CQuillon& a) { return a.sound().PlayBGCV(3, false); },
       {"bgcv.Load 0003.ogg bgcv.fpk", "bgcv.SetVolume -309", "bgcv.Play"},
       0,
       -1,
       3,
       {}},
      {"background voice at volume 0 is remembered",
       bgcv,
       [](CQuillon& a) {
         // Volume 0 is handled like the off switch: the running voice is stopped and the new one
         // is remembered but not loaded.
         a.system.bgcvVolume = 0;
         return a.sound().PlayBGCV(4, true);
       },
       {"bgcv.Stop"},
       0,
       -1,
       4,
       {}},
      {"background voices off",
       none,
       [](CQuillon& a) {
         a.system.bgcvOff = 1;
         return a.sound().PlayBGCV(4, true);
       },
       {},
       0,
       -1,
       4,
       {}},
      {"background voice -1",
       bgcv,
       [](CQuillon& a) { return a.sound().PlayBGCV(-1, true); },
       {"bgcv.Stop"},
       0,
       -1,
       -1,
       {}},
      {"failed background voice keeps its id",
       none,
       [](CQuillon& a) { return a.sound().PlayBGCV(13, true); },
       {"bgcv.Load 0013.ogg bgcv.fpk", "bgcv.Free", "bgcv.Load 0013.ogg bgcv.fpk"},
       -1,
       -1,
       13,
       {"fileLoadBGCVFailure 13", "sndLoadBGCVFailure 13"}},
      {"stop background voice",
       bgcv,
       [](CQuillon& a) { return a.sound().StopBGCV(); },
       {"bgcv.Stop"},
       0,
       -1,
       -1,
       {}},
  };
  // The failed rows differ between channels. An effect is tried once, shows one box and leaves
  // loopSeId at -1. A background voice is loaded twice, with a Free in between because the holder
  // keeps the failed object, shows two boxes and keeps its id 13.
  for (const PlayRow& r : rows) {
    SCOPED_TRACE(r.name);
    Restart();
    r.before(*app);
    Take();
    EXPECT_EQ(r.call(*app), r.result);
    EXPECT_EQ(Take(), r.calls);
    EXPECT_EQ(app->game.loopSeId, r.loopSeId);
    EXPECT_EQ(app->game.bgcvId, r.bgcvId);
    EXPECT_EQ(BoxTexts(), r.boxes);
  }
}

TEST_F(SoundServiceTest, CharacterVoiceRows) {
  // Slot 4 serves character 7, so its row expects 80 * 50 / 100 = 40, or -795. Character 2 has
  // slot 1 at the default 100 and stays at 80, or -193.
  app->system.charaVoiceVolume[4] = 50;
  app->system.voiceVolume = 80;
  const struct {
    const char* name;
    int32_t character, voice;
    bool loop;
    std::function<void(CQuillon&)> setup;
    int32_t result;
    Calls calls;
    int attenuation;  // 1: no voice loaded
    bool looping;
    std::vector<std::string> boxes;
  } rows[] = {
      {"slot 4 at 50 and voice 80", 7, 130, false, [](CQuillon&) {}, 0,
       {"cv.Load 0130.ogg CV07.FPK"}, -795, false, {}},
      {"looped", 2, 5, true, [](CQuillon&) {}, 0, {"cv.Load 0005.ogg CV02.FPK"}, -193, true, {}},
      {"character 0", 0, 5, false, [](CQuillon&) {}, 0, {}, 1, false, {}},
      {"character 120", 120, 5, false, [](CQuillon&) {}, 0, {}, 1, false, {}},
      {"slot switched off", 3, 5, false, [](CQuillon& a) { a.system.charaVoiceOff[2] = 1; }, 0,
       {}, 1, false, {}},
      {"voices off", 3, 5, false, [](CQuillon& a) { a.system.voiceOff = 1; }, 0, {}, 1, false,
       {}},
      {"master off", 3, 5, false, [](CQuillon& a) { a.system.masterOff = 1; }, 0, {}, 1, false,
       {}},
      {"failed load", 7, 666, false, [](CQuillon&) {}, -1,
       {"cv.Load 0666.ogg CV07.FPK", "cv.Load 0666.ogg CV07.FPK"}, 1, false,
       {"fileLoadCVFailure 7 666 0", "sndLoadCVFailure 7 666"}},
  };
  // The application is shared by these rows, not restarted, so the switches that a setup turns off
  // are turned on again at the top of the loop.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // A voice speaks before: every call silences it first, even one that plays nothing.
    app->system.voiceOff = app->system.masterOff = app->system.charaVoiceOff[2] = 0;
    // The earlier voice loops, so it cannot run out by itself before the call under test silences
    // it.
    ASSERT_EQ(app->sound().PlayCV(1, 1, true), 0);
    ASSERT_TRUE(app->sound().cv().IsPlaying());
    Take();
    r.setup(*app);
    // A failing voice is loaded twice and shows two boxes, as a background voice does. Refused
    // characters and switched-off voices return 0 and load nothing.
    EXPECT_EQ(app->sound().PlayCV(r.character, r.voice, r.loop), r.result);
    EXPECT_EQ(Take(), r.calls);
    EXPECT_EQ(VoiceVolume(), r.attenuation);
    // Playing must go together with a loaded voice, which also proves that the earlier one is gone
    // where nothing new is played.
    EXPECT_EQ(app->sound().cv().IsPlaying(), r.attenuation != 1);
    if (app->sound().cv().m_buffer) {
      EXPECT_EQ(app->sound().cv().m_buffer->looping(), r.looping);
    }
    EXPECT_EQ(BoxTexts(), r.boxes);
  }
  // The last row ended with a failed load, so this also covers stopping without a loaded voice.
  EXPECT_EQ(app->sound().StopCV(), 0);
}

TEST_F(SoundServiceTest, SystemVoicesOnTheSystemChannel) {
  // Voice 9001 is the one for event 0, taken from the archive of character 1.
  const Calls nine001 = {"systemSe.Load 9001.ogg CV01.FPK", "systemSe.SetVolume -1137",
                         "systemSe.Play"};
  const struct {
    const char* name;
    int32_t setting, event;
    std::function<void(CQuillon&)> setup;
    Calls calls;
  } rows[] = {
      {"character 1", 1, 0, [](CQuillon&) {}, nine001},
      {"character 4",
       4,
       39,
       [](CQuillon&) {},
       {"systemSe.Load 9021.ogg CV04.FPK", "systemSe.SetVolume -1137", "systemSe.Play"}},
      {"no voice for the event", 3, 5, [](CQuillon&) {}, {}},
      {"event 41", 2, 41, [](CQuillon&) {}, {}},
      {"negative event", 2, -1, [](CQuillon&) {}, {}},
      {"the character's slot is off",
       1,
       14,
       [](CQuillon& a) { a.system.charaVoiceOff[0] = 1; },
       {}},
      // The system channel stops what it plays first, even when it then plays nothing.
      {"system sounds off",
       1,
       0,
       [](CQuillon& a) {
         // The sound has to start before the switch goes off, so that the later call finds
         // something to stop and free.
         a.sound().PlaySystemSE(0);
         a.system.systemSeOff = 1;
       },
       {"systemSe.Stop", "systemSe.Free"}},
      {"a system sound before", 1, 0, [](CQuillon& a) { a.sound().PlaySystemSE(0); },
       [&] {
         // The expected list is the clean-up of the earlier sound followed by the ordinary start
         // of the voice.
         Calls c = {"systemSe.Stop", "systemSe.Free"};
         c.insert(c.end(), nine001.begin(), nine001.end());
         return c;
       }()},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Restart();
    r.setup(*app);
    // Calls made by a setup are dropped here, so the Stop and Free in the rows come from
    // PlaySystemVoice itself.
    Take();
    app->system.systemVoiceChara = r.setting;
    app->sound().PlaySystemVoice(r.event);
    EXPECT_EQ(Take(), r.calls);
  }
  // Random speakers: the low 16 bits of one draw choose among characters 1 to 4.
  for (int32_t setting : {0, 5, 6, 7, -1}) {
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
      Restart();
      // The draw is read ahead to predict the speaker, then the same seed is set again so that the
      // service draws that value. For a draw whose low 16 bits are 6, 6 % 4 + 1 names character 3.
      // Seeding comes after Restart, so nothing in the restart can use up the draw.
      SeedRandom(seed);
      const int32_t character = int32_t((Random() & 0xFFFF) % 4) + 1;
      SeedRandom(seed);
      app->system.systemVoiceChara = setting;
      app->sound().PlaySystemVoice(14);
      const Calls calls = Take();
      // Stops the test before calls[0] would read from an empty list.
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls[0], "systemSe.Load 9010.ogg CV0" + std::to_string(character) + ".FPK")
          << setting << " " << seed;
    }
  }
}

TEST_F(SoundServiceTest, CleanUpReleasesEverythingAndRunsTwice) {
  app->sound().PlayBGM(1);
  app->sound().PlaySELoop(1);
  app->sound().PlayCV(1, 1, false);
  app->sound().PlaySystemSE(0);
  app->sound().PlayBGCV(3, true);
  Take();
  app->sound().ReleaseSound();
  // The objects are freed without a Stop first. The character voice does not appear because it is
  // a real buffer and not a recording object; its release is checked through m_buffer below.
  EXPECT_EQ(Take(), (Calls{"bgm.Free", "se.Free", "systemSe.Free", "bgcv.Free"}));
  for (CSoundWrap* holder :
       {&app->sound().bgm(), &app->sound().se(), &app->sound().systemSe(), &app->sound().bgcv()})
    EXPECT_EQ(holder->active, nullptr);
  EXPECT_EQ(app->sound().cv().m_buffer, nullptr);
  EXPECT_FALSE(app->sound().device().m_initialised);
  // A second run must find the channels empty and the device already closed, and so make no calls.
  app->sound().ReleaseSound();
  EXPECT_EQ(Take(), Calls{});
  // The remembered ids are the save's business, not the clean-up's.
  EXPECT_EQ(app->game.bgmId, 1);
  EXPECT_EQ(app->game.loopSeId, 1);
}

// --- the frame, new-game and resume steps reach the channels

TEST_F(SoundServiceTest, ResumeStartsTheRememberedBgmLoopedEffectAndBackgroundVoice) {
  // Only the sound steps matter here.
  app->sound().PlaySELoop(2);
  // The ids are set directly, without playing anything, so the resume step has nothing but the
  // remembered state to go by.
  app->game.bgmId = 3;
  app->game.bgcvId = 4;
  Take();
  EXPECT_TRUE(app->ResumeScene());
  // The order is music, looped effect, background voice. The effect channel still holds the
  // looping object from above, hence its stops and the Free before the reload; the other two
  // channels are empty and just load.
  EXPECT_EQ(Take(), (Calls{"bgm.Load m3.ogg bgm.fpk", "bgm.SetVolume -2000", "bgm.PlayLoop",
                           "se.Stop", "se.Stop", "se.Free", "se.Load s2.ogg se.fpk",
                           "se.SetVolume -602", "se.PlayLoop", "bgcv.Load 0004.ogg bgcv.fpk",
                           "bgcv.SetVolume -309", "bgcv.PlayLoop"}));
  // Stopping an effect sets loopSeId to -1, so the id has to survive the stop inside the resume
  // step for the loop to start again.
  EXPECT_EQ(app->game.loopSeId, 2);

  // With the music switched off only its id is kept; the next PlayBGM with it on starts it.
  Restart();
  app->system.bgmOff = 1;
  app->game.bgmId = 3;
  // With no background voice remembered and no looped effect after the restart, the expected list
  // is empty unless the music is touched.
  app->game.bgcvId = -1;
  EXPECT_TRUE(app->ResumeScene());
  EXPECT_EQ(Take(), Calls{});
  EXPECT_EQ(app->game.bgmId, 3);
  app->system.bgmOff = 0;
  // Passing the remembered id back is what a caller does once the music is switched on again.
  EXPECT_TRUE(app->sound().PlayBGM(app->game.bgmId));
  EXPECT_EQ(Take(), (Calls{"bgm.Load m3.ogg bgm.fpk", "bgm.SetVolume -2000", "bgm.PlayLoop"}));
}

TEST_F(SoundServiceTest, NewGameStopsMusicVoiceAndEffect) {
  app->sound().PlayBGM(1);
  app->sound().PlaySELoop(2);
  app->sound().PlayCV(1, 1, false);
  Take();
  app->InitNewGame();
  // The objects are stopped but not freed, so the channels keep them for the next part of the
  // test.
  EXPECT_EQ(Take(), (Calls{"bgm.Stop", "se.Stop"}));
  EXPECT_FALSE(app->sound().cv().IsPlaying());
  EXPECT_EQ(app->game.loopSeId, -1);
  // During a fade the new game ends the fade in silence instead of stopping the music.
  app->sound().PlayBGM(1);
  // The fade from 1 to 2 is armed but not yet stepped, so the music is still sounding when the new
  // game begins.
  app->sound().ChangeBGM(2);
  Take();
  app->InitNewGame();
  // No bgm.Stop here: the fade goes on, with its target changed to -1. The effect channel still
  // holds its object, so it is stopped once more although nothing loops.
  EXPECT_EQ(Take(), Calls{"se.Stop"});
  EXPECT_EQ(app->sound().bgmFade().nextBgm, -1);
}

TEST_F(SoundServiceTest, QuitQuestionSpeaksASystemVoice) {
  // A fixed speaker makes the archive predictable, so the one random choice to foresee is the
  // event.
  app->system.systemVoiceChara = 3;
  SeedRandom(5);
  // The lowest bit of the draw chooses between events 6 and 7, whose voices are 9026 and 9027. The
  // seed is then set again so that the request meets the same draw.
  const int event = (Random() & 1) ? 6 : 7;
  SeedRandom(5);
  app->RequestQuit(false);
  app->UpdateGameStage();
  EXPECT_EQ(Take(), (Calls{"systemSe.Load " + std::to_string(event == 6 ? 9026 : 9027) +
                               ".ogg CV03.FPK",
                           "systemSe.SetVolume -1137", "systemSe.Play"}));
}

}  // namespace
