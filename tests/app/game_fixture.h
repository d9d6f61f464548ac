// An application object on the headless backend whose collaborators all record their calls in
// one ordered log, with answers the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "app/resource_media.h"
#include "app/sound_policy.h"
#include "platform/audio/audio.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "tests/app/recording_sound.h"

namespace apptest {

struct ServiceAnswers {
  std::deque<int> deviceResults;  // testDevice answers in turn; 0 once empty
  bool startThread = true;
  bool drawRunsOn = false;  // a started draw keeps the draw gate closed
  bool fonts = true;
  bool loadBgm = true;  // whether a music member loads
  bool readerPlaying = false;
  // Stars and petals run: their entries step them (and are recorded) only then.
  bool particlesRun = false;
};

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    app = std::make_unique<CQuillon>();
    app->ResetGameState();
  }

  // A new application object with every collaborator recorded and the default answers.
  void Restart() {
    app.reset();
    log.clear();
    answers = ServiceAnswers();
    app = std::make_unique<CQuillon>();
    app->ResetGameState();
    WireAll();
  }

  // Fills every collaborator entry with a recorder, loads pictures and sounds through the
  // recorder, and gives the music, effect, system and background-voice channels recording
  // objects (music ids 0-9 are "m<id>.ogg", master volume 100); the voice plays on a silent
  // device.
  void WireAll() {
    app->media = &pictures;
    plat::AudioConfig audio;
    audio.backend = plat::AudioBackend::Manual;
    plat::configure_audio(audio);
    if (!app->sound().device().m_device) {
      ASSERT_TRUE(app->sound().device().Init(nullptr, false));
    }
    for (CSoundWrap* channel :
         {&app->sound().bgm(), &app->sound().se(), &app->sound().systemSe(), &app->sound().bgcv()})
      pictures.Install(*channel);
    app->system.masterVolume = 100;  // volumes reach the channels as they are
    for (int id = 0; id < 10; ++id)
      app->tables().Tables().bgm[id].name = ("m" + N(id) + ".ogg").c_str();
    GameServices& s = app->services;
    s.pollInput = [this] { Rec("pollInput"); };
    s.setCursor = [this](int i) { Rec("setCursor(" + N(i) + ")"); };
    s.changeScreenMode = [this](bool w, bool sc, bool f) {
      Rec("changeScreenMode(" + N(int(w)) + "," + N(int(sc)) + "," + N(int(f)) + ")");
      return true;
    };
    s.testDevice = [this] {
      int r = 0;
      if (!answers.deviceResults.empty()) {
        r = answers.deviceResults.front();
        answers.deviceResults.pop_front();
      }
      Rec("testDevice");
      return r;
    };
    s.snapshotFrame = [this](const DrawIdle&) { Rec("snapshotFrame@" + N(app->drawTick)); };
    s.buildFonts = [this](const DrawIdle&) {
      Rec("buildFonts");
      return answers.fonts;
    };
    s.startDrawThread = [this](const DrawIdle&) {
      Rec(std::string("startDrawThread busy=") + (app->drawGate.Busy() ? "1" : "0"));
      // The draw finishes at once unless the test holds it.
      if (answers.startThread && !answers.drawRunsOn) app->drawGate.Open();
      return answers.startThread;
    };
    s.playSystemVoice = [this](int i) { Rec("playSystemVoice(" + N(i) + ")"); };
    s.pauseMovie = [this] { Rec("pauseMovie"); };
    s.playMovie = [this] { Rec("playMovie"); };
    s.readerPlaying = [this] { return answers.readerPlaying; };
    s.updateStars = [this] {
      if (answers.particlesRun) Rec("updateStars");
    };
    s.updatePetals = [this] {
      if (answers.particlesRun) Rec("updatePetals");
    };
    s.clearMessageText = [this] { Rec("clearMessageText"); };
    s.hideStatusBar = [this] { Rec("hideStatusBar"); };
    s.showStatusBar = [this](bool shown) { Rec("showStatusBar(" + N(int(shown)) + ")"); };
    s.setKgCutIn = [this](int32_t id, int a, int b) {
      Rec("setKgCutIn(" + N(id) + "," + N(a) + "," + N(b) + ")");
    };
    // The voice is to be stopped before the clean-up.
    s.cleanup = [this] {
      Rec(app->sound().cv().IsPlaying() ? "cleanup while the voice plays" : "cleanup");
    };
    s.destroyMainWindow = [this] { Rec("destroyMainWindow"); };
    s.minimiseMainWindow = [this] { Rec("minimiseMainWindow"); };
  }

  // A character voice that plays until it is stopped, or none.
  void SetVoicePlaying(bool playing) { apptest::SetVoicePlaying(*app, playing); }
  // Whether the background voice's recording object plays, as the channel reports it.
  void SetBgcvPlaying(bool playing) { Channel(app->sound().bgcv()).playing = playing; }
  static RecordingSound& Channel(CSoundWrap& channel) {
    return *static_cast<RecordingSound*>(channel.active);
  }
  // How the music channel is set for a music volume under the master volume WireAll sets.
  static std::string BgmVolume(int32_t volume) {
    return "bgm.SetVolume " + N(VolumeToAttenuation(EffectiveVolume(100, volume)));
  }

  void Rec(std::string call) { log.push_back(std::move(call)); }
  template <typename T>
  static std::string N(T v) {
    return std::to_string(v);
  }

  // The texts of the error boxes shown so far, in UTF-8.
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : plat::headless_message_boxes()) out.push_back(plat::utf16_to_utf8(b.text));
    return out;
  }

  // The calls logged since the last Take.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }

  // Pictures load, or are made, as "<load|create> <target> [member]" (surface0, image14).
  class PictureLog : public ResourceMedia {
   public:
    explicit PictureLog(GameTest& test) : t(test) {}
    bool LoadSurface(CDD9Surface& s, CD3D9*, const char* member, const char*, bool) override {
      t.Rec("load " + Target(&s) + " " + member);
      return true;
    }
    bool CreateSurface(CDD9Surface& s, CD3D9*, int32_t, int32_t, bool) override {
      t.Rec("create " + Target(&s));
      return true;
    }
    bool LoadPicture(CDD9Texture& p, CD3D9*, const char* member, const char*) override {
      t.Rec("load " + Target(&p) + " " + member);
      return true;
    }
    bool LoadKG(CDD9Texture& p, CD3D9*, const char* member, const char*) override {
      t.Rec("load " + Target(&p) + " " + member);
      return true;
    }
    // As a real load: the channel keeps the new object, loaded or not.
    bool LoadSound(CSoundWrap& holder, CDSObj*, const char* member, const char*) override {
      const std::string channel = Install(holder);
      t.Rec(channel + ".Load " + member);
      return channel != "bgm" || t.answers.loadBgm;
    }
    bool LoadVoice(COGGS&, CDSObj*, const char* member, const char*) override {
      t.Rec(std::string("cv.Load ") + member);
      return true;
    }
    // Gives the channel a new recording object; returns the channel's name.
    std::string Install(CSoundWrap& holder) {
      const std::string channel = &holder == &t.app->sound().bgm()        ? "bgm"
                                  : &holder == &t.app->sound().se()       ? "se"
                                  : &holder == &t.app->sound().systemSe() ? "systemSe"
                                  : &holder == &t.app->sound().bgcv()     ? "bgcv"
                                                                          : "?";
      // The object before goes unrecorded: only what the program asks of its sounds is logged.
      holder.active = nullptr;
      holder.ogg.reset();
      holder.wav = std::make_unique<RecordingSound>([this](std::string c) { t.Rec(std::move(c)); },
                                                    channel);
      holder.active = holder.wav.get();
      return channel;
    }

   private:
    std::string Target(const void* target) const {
      for (int i = 0; i < kSurfaceCount; ++i)
        if (target == &t.app->surfaces[i]) return "surface" + N(i);
      for (int i = 0; i < kImageSlotCount; ++i)
        if (target == &t.app->images[i]) return "image" + N(i);
      return "?";
    }
    GameTest& t;
  };

  // The log and the recorder outlive the object, whose sounds record into them as it goes.
  std::vector<std::string> log;
  ServiceAnswers answers;
  PictureLog pictures{*this};
  std::unique_ptr<CQuillon> app;
};

using Calls = std::vector<std::string>;

}  // namespace apptest
