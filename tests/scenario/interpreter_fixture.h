// The script interpreter run frame by frame through the real dispatcher and draw thread: the
// application object of the screen fixture with the scenario data attached, a scenario source
// compiled by the scenario tool into the test folder's "data.fpk", and loaders that record every
// picture, sound and voice they are asked for (as "kind member") and always succeed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/quillon.h"
#include "media/sound/ds_obj.h"
#include "platform/audio/audio.h"
#include "platform/time/time.h"
#include "scenario/interpreter.h"
#include "scenario/interpreter_state.h"
#include "scenario/script.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/test_env.h"

namespace interptest {

using Calls = std::vector<std::string>;

// A sound object that plays for as long as the test says.
class FakeSound : public CDSBSObj {
 public:
  explicit FakeSound(bool* playing) : playing_(playing) {}
  bool IsPlaying() override { return *playing_; }
  bool SetVolume(int32_t) override { return true; }
  void Stop() override {}
  bool PlayLoop() override { return true; }
  bool Play() override { return true; }
  void Free() override {}

 private:
  bool* playing_;
};

class RecordingMedia : public screentest::FolderMedia {
 public:
  RecordingMedia(CQuillon& app, std::filesystem::path folder)
      : FolderMedia(std::move(folder)), app_(app) {}
  bool LoadSurface(CDD9Surface& surface, CD3D9* device, const char* member, const char*,
                   bool) override {
    log.push_back(std::string("cg ") + member);
    if (failing.count(member)) return false;
    return surface.CreateOffscreen(device, 16, 16, plat::gpu::kFormatX8R8G8B8, false);
  }
  bool LoadSound(CSoundWrap& holder, CDSObj*, const char* member, const char*) override {
    holder.Release();
    log.push_back(Channel(holder) + " " + member);
    bool* playing = &holder == &app_.sound().systemSe() ? &systemSoundPlaying : &othersPlaying;
    holder.wav = std::make_unique<FakeSound>(playing);
    holder.active = holder.wav.get();
    return true;
  }
  bool LoadVoice(COGGS& voice, CDSObj* device, const char* member, const char* archive) override {
    log.push_back(std::string("cv ") + archive + " " + member);
    const plat::WaveFormat format = plat::pcm_format(44100, 1, 16);
    return device->CreateStaticBuffer(&voice, &format, 4410);
  }
  bool LoadKG(CDD9Texture& texture, CD3D9* device, const char* member, const char* path) override {
    log.push_back(std::string("kg ") + member);
    return FolderMedia::LoadKG(texture, device, member, path);
  }
  HRESULT OpenMovieBackground(CFPKWMDX9Reader&, const char* member) override {
    log.push_back(std::string("movie ") + member);
    return 0;
  }
  HRESULT StartMovieBackground(CFPKWMDX9Reader&, bool) override { return 0; }
  Calls Take() { return std::exchange(log, {}); }

  Calls log;
  std::set<std::string> failing;
  bool systemSoundPlaying = false;
  bool othersPlaying = false;

 private:
  std::string Channel(const CSoundWrap& holder) const {
    if (&holder == &app_.sound().bgm()) return "bgm";
    if (&holder == &app_.sound().se()) return "se";
    if (&holder == &app_.sound().systemSe()) return "systemSe";
    if (&holder == &app_.sound().bgcv()) return "bgcv";
    return "?";
  }
  CQuillon& app_;
};

// Image ids of the fixture's table by type.
constexpr int32_t kBackground = 10;  // type 1
constexpr int32_t kOtherBackground = 11;
constexpr int32_t kStanding = 20;     // type 2
constexpr int32_t kOtherStanding = 21;
constexpr int32_t kMovieBackground = 30;  // type 6
constexpr int32_t kSpecial = 40;          // type 8
constexpr int32_t kSpecialStanding = 50;  // type 9
constexpr int32_t kUntyped = 60;          // no type
constexpr int32_t kFace = 7;              // a face picture
constexpr int32_t kOpeningStage = 3;      // the screen that started the scenario

class InterpreterTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The system-sound wait reads the millisecond clock, which the tests move.
    plat::use_virtual_clock(true);
    plat::AudioConfig audio;
    audio.backend = plat::AudioBackend::Manual;
    plat::configure_audio(audio);
    ASSERT_TRUE(app->sound().device().Init(nullptr, false));
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    recorder = std::make_unique<RecordingMedia>(*app, dir.path());
    app->media = recorder.get();
    script = &AttachScript(*app);
    AttachScriptInterpreter(*app);
    app->env.installFolder = dir.path().string().c_str();
    std::filesystem::create_directories(dir.path() / "save");
    app->env.saveFolder = (dir.path() / "save").string().c_str();
    ChipSheet();
    auto image = [&](int32_t id, const char* name, int32_t type) {
      app->tables().Tables().image[id].name = name;
      app->tables().Tables().image[id].type = type;
    };
    image(kBackground, "bg10.png", kResourcePicture);
    image(kOtherBackground, "bg11.png", kResourcePicture);
    image(kStanding, "ch20.kg", kResourceKG);
    image(kOtherStanding, "ch21.kg", kResourceKG);
    image(kMovieBackground, "mv30.wmv", kResourceMovieBackground);
    image(kSpecial, "sp40.png", kResourceSpecial);
    image(kSpecialStanding, "sk50.kg", kResourceSpecialKG);
    image(kUntyped, "un60.bin", kResourceNone);
    image(kFace, "face7.kg", kResourceKG);
    Picture("face7.kg", 8, 8, 0xFF808080u);
    for (const char* name : {"ch20.kg", "ch21.kg", "sk50.kg"}) Picture(name, 8, 8, 0xFF808080u);
    for (int id = 1; id <= 3; ++id) {
      app->tables().Tables().bgm[id].name = ("m" + std::to_string(id) + ".ogg").c_str();
      app->tables().Tables().bgm[id].type = kResourceOgg;
      app->tables().Tables().se[id].name = ("s" + std::to_string(id) + ".ogg").c_str();
      app->tables().Tables().se[id].type = kResourceOgg;
    }
    // Each report shows its key and its arguments.
    app->messages.Parse(
        "scrUndefinedCommand=scrUndefinedCommand %d\n"
        "scrCGNoOutofRange=scrCGNoOutofRange %d\n"
        "scrCGError=scrCGError %s\n");
    app->system.autoSaveAtChoice = 1;
    // The scenario entered from the title, as a new game enters it.
    app->game.stageStack = {1, kOpeningStage};
    app->game.stage = kStageScript;
    app->game.subState[kStageScript] = kScriptEnter;
    app->game.backgroundId = -1;
    app->game.faceId = -1;
    plat::headless_clear_message_boxes();
  }
  void TearDown() override {
    app->drawGate.AwaitFrameEnd();
    ScreenTest::TearDown();
    plat::use_virtual_clock(false);
    recorder.reset();
    std::filesystem::current_path(old_cwd_);
  }

  // Compiles the source (after a "languages EN" line) into data.fpk and makes act A's scene 0,
  // part 0 current.
  void Build(const std::string& source) {
    const std::filesystem::path file = dir.path() / "test.scn";
    testenv::write_file(file, "languages EN\nnarrator 0\n" + source);
    ASSERT_EQ(testenv::run("'" + testenv::tool_path("scenario").string() + "' build -o '" +
                           (dir.path() / "data.fpk").string() + "' '" + file.string() + "'"),
              0);
    // A fresh reader: the old one would keep the files it already holds.
    script = &AttachScript(*app);
    ASSERT_TRUE(script->Load(0, 0, 0));
  }
  int32_t Sub() const { return app->game.subState[kStageScript]; }
  // Steps frames until the interpreter reaches the sub-state; false after max frames.
  bool StepTo(int32_t subState, int max = 20) {
    for (int i = 0; i < max; ++i) {
      if (Sub() == subState && app->game.stage == kStageScript) return true;
      Step();
    }
    return Sub() == subState;
  }
  // The sub-state after each of n frames.
  std::vector<int32_t> Trace(int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) {
      Step();
      out.push_back(Sub());
    }
    return out;
  }

  std::unique_ptr<RecordingMedia> recorder;
  CScript* script = nullptr;

 private:
  std::filesystem::path old_cwd_;
};

}  // namespace interptest
