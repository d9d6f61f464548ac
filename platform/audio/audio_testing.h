// Test controls of the mixer's manual output: mixing on demand, capturing what was mixed, and
// counting buffer operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"

namespace plat {

// Manual backend only: mixes up to frames output frames. With stop_at_notification the pass ends
// after the first stretch in which a notification fired (then *notified is set). Returns the
// frames mixed.
size_t advance_audio(AudioDevice& device, size_t frames, bool stop_at_notification = false,
                     bool* notified = nullptr);
// Manual backend only: records every mixed frame (interleaved int16 at rate() and channels())
// until take_audio_capture.
void set_audio_capture(AudioDevice& device, bool on);
std::vector<int16_t> take_audio_capture(AudioDevice& device);
// Counts buffer operations (write, fill, play, stop, cursor set) of every buffer, so a test can
// see that a stream thread has answered a notification.
uint64_t audio_activity(const AudioDevice& device);
// Mixing passes the device's output has run (all backends).
uint64_t audio_mix_passes(const AudioDevice& device);
// Manual backend only: true once every notification of the last pass of advance_audio has been
// answered: a thread took its event, did its work and waits again, or the buffer stopped, or no
// thread has ever waited for the event. Call while no other thread destroys buffers.
bool audio_notifications_answered(AudioDevice& device);

}  // namespace plat
