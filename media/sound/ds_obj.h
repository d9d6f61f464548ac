// CDSObj, the sound device of the game window, and CDSBObj, one sound buffer with the controls
// it obtained: the twelve-operation interface of every sound object.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/audio/audio.h"

class CDSBObj;

class CDSObj {
 public:
  CDSObj();
  virtual ~CDSObj();
  CDSObj(const CDSObj&) = delete;
  CDSObj& operator=(const CDSObj&) = delete;

  bool Init(void* window, bool allowHardware);
  void Release();
  bool CreateStaticBuffer(CDSBObj* target, const plat::WaveFormat* format, uint32_t bytes);
  bool CreateStreamingBuffer(CDSBObj* target, const plat::WaveFormat* format, uint32_t bytes);

  std::shared_ptr<plat::AudioDevice> m_device;
  std::unique_ptr<plat::SoundBuffer> m_primary;
  uint8_t m_hardwarePrimary = 0;
  uint8_t m_panControl = 0;
  uint8_t m_volumeControl = 0;
  uint8_t m_frequencyControl = 0;
  uint8_t m_initialised = 0;
  void* m_window = nullptr;
  plat::WaveFormat m_primaryFormat = {};

 private:
  // Tries the control combinations in order; true with the buffer stored in target.
  bool CreateWithControls(CDSBObj* target, uint32_t baseFlags, const uint32_t* locations,
                          int locationCount, const plat::WaveFormat* format, uint32_t bytes);
};

class CDSBObj {
 public:
  CDSBObj();
  virtual ~CDSBObj();
  CDSBObj(const CDSBObj&) = delete;
  CDSBObj& operator=(const CDSBObj&) = delete;

  virtual bool IsPlaying();
  virtual bool Rewind(uint32_t position);
  virtual bool SetFrequency(int32_t hertz);
  virtual bool SetPan(int32_t pan);
  virtual bool SetVolume(int32_t volume);
  virtual void Stop();
  virtual bool PlayLoop();
  virtual bool Play();
  virtual bool Load(CDSObj* device, const char* member, const char* archive);
  virtual void Free();
  virtual bool CreateBuffer(CDSObj* device, const plat::WaveFormat* format, uint32_t bytes);

  std::unique_ptr<plat::SoundBuffer> m_buffer;
  uint8_t m_created = 0;
  uint8_t m_hardware = 0;
  uint8_t m_panControl = 0;
  uint8_t m_volumeControl = 0;
  uint8_t m_frequencyControl = 0;
};

// RIFF WAVE reading shared by the static and the streamed WAV sounds.
class CFPK;
namespace wavefile {
// The readers and the converter hand out blocks from malloc; these own them.
struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};
using FormatBlock = std::unique_ptr<plat::WaveFormat, FreeBlock>;
using DataBlock = std::unique_ptr<uint8_t, FreeBlock>;

// Steps through the member in 4-byte steps to the first "RIFF" form of type "WAVE", skipping
// other forms whole; counts the bytes passed in *offset. False on a short read.
bool FindWaveForm(CFPK& reader, uint32_t* offset);
// Reads a chunk header; false on a short read.
bool ReadChunkHeader(CFPK& reader, char id[4], uint32_t* size);
// Reads a "fmt " chunk body of size bytes into a zero-filled block of at least 18 bytes. Shorter
// than 16 bytes, or a short read: null. The extra-size field never claims
// more bytes than the block holds.
FormatBlock ReadFormatBlock(CFPK& reader, uint32_t size);
// Whether a chunk body of size bytes that starts passed bytes into the member lies inside it: a
// data chunk that claims more is damaged and refused before any buffer is made for it.
bool ChunkFits(CFPK& reader, uint32_t passed, uint32_t size);
}  // namespace wavefile
