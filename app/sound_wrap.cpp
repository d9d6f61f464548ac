// The sound holder of the sound channels.
#include "app/sound_wrap.h"

#include <cstring>

#include "platform/text/ascii.h"

// Holds a channel's sound as an Ogg Vorbis or WAV object, chosen by the member's extension, and
// passes play and stop calls through one pointer that is null while nothing is held.
bool IsOggMemberName(const char* member) {
  if (!member) return false;
  const char* name = member;
  for (const char* p = member; *p; ++p) {
    // The second byte of a double-byte character is no separator.
    if (plat::is_cp932_lead_byte(static_cast<unsigned char>(*p))) {
      // A trail byte can equal a backslash; the check keeps p from stepping past the terminator.
      if (p[1]) ++p;
    } else if (*p == '/' || *p == '\\') {
      name = p + 1;
    }
  }
  // Searching from the file name ignores dots in folders: "a.ogg/b" is no Ogg.
  const char* dot = std::strrchr(name, '.');
  return dot && plat::ascii_equal_nocase(dot, ".ogg");
}

CSoundWrap::CSoundWrap() = default;

CSoundWrap::~CSoundWrap() {
  Release();
}

bool CSoundWrap::Load(CDSObj* device, const char* member, const char* archive) {
  if (active) Release();
  if (IsOggMemberName(member)) {
    ogg = std::make_unique<COGG>();
    active = ogg.get();
  } else {
    wav = std::make_unique<CDSBSObj>();
    active = wav.get();
  }
  return active->Load(device, member, archive);
}

void CSoundWrap::Release() {
  if (ogg) {
    ogg->Free();
    ogg.reset();
  }
  if (wav) {
    wav->Free();
    wav.reset();
  }
  // It pointed into the objects just freed, so it must not outlive them.
  active = nullptr;
}

bool CSoundWrap::IsPlaying() {
  return active && active->IsPlaying();
}

void CSoundWrap::Stop() {
  if (active) active->Stop();
}

bool CSoundWrap::PlayLoop() {
  return active && active->PlayLoop();
}
