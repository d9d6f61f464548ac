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
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "platform/window/window.h"

namespace apptest {

struct ServiceAnswers {
  std::deque<int> deviceResults;  // testDevice answers in turn; 0 once empty
  bool startThread = true;
  bool drawRunsOn = false;  // a started draw keeps drawBusy set
  bool fonts = true;
  bool loadBgm = true;
  bool voicePlaying = false, bgcvPlaying = false;
  bool readerPlaying = false;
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
    log.clear();
    answers = ServiceAnswers();
    app = std::make_unique<CQuillon>();
    app->ResetGameState();
    WireAll();
  }

  // Fills every collaborator entry with a recorder, and loads pictures through the recorder.
  void WireAll() {
    app->media = &pictures;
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
    s.snapshotFrame = [this] { Rec("snapshotFrame@" + N(app->drawTick)); };
    s.buildFonts = [this](const DrawIdle&) {
      Rec("buildFonts");
      return answers.fonts;
    };
    s.startDrawThread = [this] {
      Rec(std::string("startDrawThread busy=") + (app->drawBusy.load() ? "1" : "0"));
      // The draw finishes at once unless the test holds it.
      if (answers.startThread && !answers.drawRunsOn) app->drawBusy.store(false);
      return answers.startThread;
    };
    s.loadBgm = [this](int32_t id) {
      Rec("loadBgm(" + N(id) + ")");
      return answers.loadBgm;
    };
    s.playBgmById = [this](int32_t id) { Rec("playBgmById(" + N(id) + ")"); };
    s.playLoadedBgm = [this](bool l) { Rec("playLoadedBgm(" + N(int(l)) + ")"); };
    s.stopBgm = [this] { Rec("stopBgm"); };
    s.setBgmVolume = [this](int32_t v) { Rec("setBgmVolume(" + N(v) + ")"); };
    s.voicePlaying = [this] { return answers.voicePlaying; };
    s.stopVoice = [this] { Rec("stopVoice"); };
    s.bgcvPlaying = [this] { return answers.bgcvPlaying; };
    s.stopBgcv = [this] { Rec("stopBgcv"); };
    s.playLoadedBgcvLooped = [this] { Rec("playLoadedBgcvLooped"); };
    s.playBgcvById = [this](int32_t id, bool l) {
      Rec("playBgcvById(" + N(id) + "," + N(int(l)) + ")");
    };
    s.stopSe = [this] { Rec("stopSe"); };
    s.playSystemVoice = [this](int i) { Rec("playSystemVoice(" + N(i) + ")"); };
    s.pauseMovie = [this] { Rec("pauseMovie"); };
    s.playMovie = [this] { Rec("playMovie"); };
    s.readerPlaying = [this] { return answers.readerPlaying; };
    s.updateStars = [this] { Rec("updateStars"); };
    s.updatePetals = [this] { Rec("updatePetals"); };
    s.clearMessageText = [this] { Rec("clearMessageText"); };
    s.hideStatusBar = [this] { Rec("hideStatusBar"); };
    s.showStatusBar = [this](bool shown) { Rec("showStatusBar(" + N(int(shown)) + ")"); };
    s.setKgCutIn = [this](int32_t id, int a, int b) {
      Rec("setKgCutIn(" + N(id) + "," + N(a) + "," + N(b) + ")");
    };
    s.cleanup = [this] { Rec("cleanup"); };
    s.destroyMainWindow = [this] { Rec("destroyMainWindow"); };
    s.minimiseMainWindow = [this] { Rec("minimiseMainWindow"); };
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

  std::unique_ptr<CQuillon> app;
  std::vector<std::string> log;
  ServiceAnswers answers;
  PictureLog pictures{*this};
};

using Calls = std::vector<std::string>;

}  // namespace apptest
