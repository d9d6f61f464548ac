// The silent real-time output: a thread that mixes as much as the clock says has played and
// throws the result away. It follows the virtual clock while that is on (headless runs).
#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/audio/audio_internal.h"
#include "platform/time/time.h"

namespace plat {
namespace {

uint64_t real_us() {
  using namespace std::chrono;
  return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

class NullOutput final : public AudioOutput {
 public:
  NullOutput(AudioDevice::Impl* dev, bool follow) : dev_(dev), follow_(follow) {}
  ~NullOutput() override { stop(); }

  void start() override {
    quit_.store(false);
    // The count starts now, not when the thread first runs: time that passes before it is
    // scheduled has played too.
    const bool on_virtual = follow_ && virtual_clock();
    const uint64_t base = on_virtual ? now_us() : real_us();
    thread_ = std::thread([this, on_virtual, base] { run(on_virtual, base); });
  }
  void stop() override {
    quit_.store(true);
    dev_->output_bell.fetch_add(1);
    dev_->output_bell.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run(bool on_virtual, uint64_t base) {
    std::vector<int16_t> scratch(AudioDevice::Impl::kChunk * size_t(dev_->channels));
    uint64_t mixed = 0;
    while (!quit_.load()) {
      // Real sleep: plat::sleep_ms would move the virtual clock itself. A pass every 10 ms, as
      // often as a sound device asks for its next 512 frames, keeps the shortest streamed half
      // (46 ms) well fed.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      bool v = follow_ && virtual_clock();
      if (v != on_virtual) {  // clock source changed: start counting afresh
        on_virtual = v;
        base = v ? now_us() : real_us();
        mixed = 0;
      }
      uint64_t now = v ? now_us() : real_us();
      uint64_t due = now > base ? (now - base) * uint64_t(dev_->rate) / 1000000 : 0;
      while (mixed < due && !quit_.load()) {
        size_t n = size_t(std::min<uint64_t>(due - mixed, AudioDevice::Impl::kChunk));
        dev_->mix(scratch.data(), n);
        mixed += n;
      }
      // Nothing plays: the silence that would follow moves no cursor and sets no event, so the
      // thread sleeps until a sound starts and counts afresh from then.
      if (sleep_until_work()) {
        base = on_virtual ? now_us() : real_us();
        mixed = 0;
      }
    }
  }

  // Sleeps while no buffer plays and no stream voice is there; true when it slept.
  bool sleep_until_work() {
    const uint32_t rung = dev_->output_bell.load();
    dev_->output_sleeps.store(true);
    // Pairs with AudioDevice::Impl::wake_output: a sound started after this is seen by the
    // look below or rings the bell read above.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const bool idle = !quit_.load() && !dev_->has_work();
    if (idle) dev_->output_bell.wait(rung);
    dev_->output_sleeps.store(false);
    return idle;
  }

  AudioDevice::Impl* dev_;
  bool follow_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioOutput> make_null_output(AudioDevice::Impl* dev, bool follow_virtual_clock) {
  return std::make_unique<NullOutput>(dev, follow_virtual_clock);
}

}  // namespace plat
