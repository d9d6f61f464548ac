// SDL audio output: SDL's callback runs the mixer straight into the device's buffer.
#include <SDL.h>


#include "platform/audio/audio_internal.h"
// Last: its many macros would reach into the names above.
#include <alsa/asoundlib.h>

namespace plat {
namespace {

class SdlOutput final : public AudioOutput {
 public:
  SdlOutput(AudioDevice::Impl* dev, int channels) : dev_(dev), channels_(channels) {}
  void set_device(SDL_AudioDeviceID id) { id_ = id; }
  ~SdlOutput() override { stop(); }

  void start() override { SDL_PauseAudioDevice(id_, 0); }
  void stop() override {
    if (!id_) return;
    SDL_CloseAudioDevice(id_);  // waits for a running callback
    id_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  static void callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SdlOutput*>(user);
    size_t frames = size_t(len) / (sizeof(int16_t) * size_t(self->channels_));
    self->dev_->mix(reinterpret_cast<int16_t*>(stream), frames);
  }

 private:
  AudioDevice::Impl* dev_;
  SDL_AudioDeviceID id_ = 0;
  int channels_;
};

// ALSA reports every failed device lookup on stderr itself (a machine without a sound card gets
// a screenful at each start); the program says in one line what it means for the player.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<AudioOutput> make_sdl_output(AudioDevice::Impl* dev, int* rate, int* channels) {
  snd_lib_error_set_handler(quiet_alsa);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;  // the mixer says it plays silently
  auto out = std::make_unique<SdlOutput>(dev, *channels);
  SDL_AudioSpec want{}, have{};
  want.freq = *rate;
  want.format = AUDIO_S16SYS;
  want.channels = Uint8(*channels);
  // About 12 ms at 44.1 kHz: well inside the shortest streamed half (46 ms).
  want.samples = 512;
  want.callback = &SdlOutput::callback;
  want.userdata = out.get();
  SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;  // the output never held the device: its destructor does nothing
  }
  *rate = have.freq;
  out->set_device(id);
  return out;
}

}  // namespace plat
