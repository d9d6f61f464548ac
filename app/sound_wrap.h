// CSoundWrap: one sound of a sound channel, held as the sound object its file name calls for
// (Ogg Vorbis or WAV), through which the channel plays and stops it.
#pragma once

#include <memory>

#include "media/sound/ds_obj.h"
#include "media/sound/dsb_stream.h"
#include "media/sound/ogg.h"

class CSoundWrap {
 public:
  CSoundWrap();
  virtual ~CSoundWrap();
  CSoundWrap(const CSoundWrap&) = delete;
  CSoundWrap& operator=(const CSoundWrap&) = delete;

  // Replaces the held sound by a new object for the member (".ogg" in any case: Ogg Vorbis,
  // anything else WAV) and loads it. A sound that fails to load stays the active object,
  // without a buffer, so that its operations do nothing.
  bool Load(CDSObj* device, const char* member, const char* archive);
  void Release();
  bool IsPlaying();
  void Stop();
  bool PlayLoop();

  std::unique_ptr<COGG> ogg;
  std::unique_ptr<CDSBSObj> wav;
  CDSBObj* active = nullptr;  // the object Load made last; every play and stop goes to it
};

// Whether the file-name part of a member ends in ".ogg" (ASCII case ignored).
bool IsOggMemberName(const char* member);
