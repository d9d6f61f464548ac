// CDSBSObj: a WAV member played by streaming two halves of one buffer from a thread of its own;
// a sound that fits in one chunk is loaded whole and played like a static buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "foundation/fpk.h"
#include "media/sound/ds_obj.h"
#include "media/sound/wave_conv.h"
#include "platform/time/time.h"

class CDSBSObj : public CDSBObj {
 public:
  CDSBSObj();
  ~CDSBSObj() override;

  bool IsPlaying() override;
  bool Rewind(uint32_t position) override;
  void Stop() override;
  bool PlayLoop() override;
  bool Play() override;
  bool Load(CDSObj* device, const char* member, const char* archive) override;
  void Free() override;
  bool CreateBuffer(CDSObj* device, const plat::WaveFormat* format, uint32_t bytes) override;

  void CloseStream();
  bool FillHalf(uint32_t half);
  static int StreamThreadProc(CDSBSObj* self);

  plat::Event m_startEvent;
  plat::Event m_halfEvent;
  plat::Event m_stopEvent;
  uint8_t m_notify = 0;  // the buffer's notification positions are set
  uint32_t m_dataStart = 0;
  uint32_t m_dataSize = 0;
  uint32_t m_bytesRead = 0;
  uint32_t m_partialRead = 0;
  uint8_t m_oneChunk = 0;
  uint8_t* m_chunkBuffer = nullptr;
  uint32_t m_chunkSize = 0;
  uint32_t m_halfSize = 0;
  CWaveConv m_converter;
  plat::WaveFormat* m_format = nullptr;
  WaveData m_input = {};
  WaveData m_output = {};
  std::atomic<uint8_t> m_running{0};
  std::atomic<uint8_t> m_stopRequest{0};
  std::atomic<uint8_t> m_loop{0};
  std::atomic<int32_t> m_endCount{0};
  std::atomic<uint8_t> m_finished{1};
  std::thread m_thread;
  CFPK m_reader;

 private:
  bool StartThread(bool loop);
  void JoinThread();
  // Wakes the thread for a stop request between two half boundaries.
  plat::Event m_wakeEvent;
  std::mutex m_threadMutex;  // Play, PlayLoop and Stop from different threads
};
