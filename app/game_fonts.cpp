// Building the game fonts before a frame is drawn, choosing the message face, and finding which
// of a list of faces is installed.
#include "app/game_fonts.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "app/config.h"
#include "app/language.h"
#include "app/system_data.h"
#include "media/graphics/d3d9.h"
#include "platform/font/font.h"
#include "platform/text/text.h"

namespace {

// Rebuilding runs on a request flag: a change of face only raises fontRebuildRequested, and Build
// does the work when it is next called with the draw thread idle. Build records the face it used
// in lastFontFace, which later requests are compared with, so an unchanged face costs nothing. The
// installed-face lookups share no state with the builder and ask the platform each time.
std::string_view U8View(const CKMStringU8& text) {
  return text.GetString() ? std::string_view(text.GetString()) : std::string_view();
}

}  // namespace

bool IsFontInstalled(const CKMStringU8& face) {
  return plat::find_installed_family(U8View(face)).has_value();
}

CKMString GameFontBuilder::StoredMessageFace() const {
  // The stored face need not end inside its field; it is used only up to its last byte.
  char face[sizeof m_system.messageFontFace + 1] = {};
  std::memcpy(face, m_system.messageFontFace, sizeof m_system.messageFontFace);
  return CKMString(face);
}

void GameFontBuilder::FollowStoredFace() {
  if (!(StoredMessageFace() == lastFontFace)) fontRebuildRequested = true;
}

bool GameFontBuilder::Build(const DrawIdle& idle) {
  if (!fontRebuildRequested) return true;
  const CKMString stored = StoredMessageFace();
  const char* face = stored.GetString();
  bool ok = true;
  for (int i = 0; i < kGameFontCount; ++i) {
    const GameFontSpec& spec = kGameFontTable[i];
    FontHolder& font = m_fonts.At(idle, size_t(i));
    font.m_useGlyphFont = m_env.d3dxFont ? 0 : 1;
    const bool message = spec.face == nullptr;
    if (!font.Create(&m_device.Edit(idle), message ? face : spec.face, spec.height,
                     message ? m_system.antialias : 0))
      ok = false;
  }
  // Spacing is set in a second pass, only once all the fonts have been made.
  if (ok) {
    const bool monospaced = m_currentLanguage && m_currentLanguage->monospaced;
    for (int i = 0; i < kGameFontCount; ++i)
      m_fonts.At(idle, size_t(i)).SetMonospace(monospaced, kGameFontTable[i].height);
  }
  // Recorded after a failure too, so a face that cannot be built is not tried again on each call;
  // a new request is needed.
  lastFontFace = face;
  fontRebuildRequested = false;
  return ok;
}

bool GameFontBuilder::SetMessageFace(const char* face, bool force) {
  if (force) fontRebuildRequested = true;
  if (!face) return false;
  if (lastFontFace == CKMString(face)) return false;
  fontRebuildRequested = true;
  // A face too long for the field keeps only whole characters.
  const size_t length = plat::cp932_prefix_length(face, sizeof m_system.messageFontFace - 1);
  // Zeroing the whole field first clears the tail of a longer old name and leaves a terminator
  // after the new one.
  std::memset(m_system.messageFontFace, 0, sizeof m_system.messageFontFace);
  std::memcpy(m_system.messageFontFace, face, length);
  return true;
}

CKMStringU8 FirstInstalledFontOf(const CKMStringU8& list) {
  const std::string_view text = U8View(list);
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // For "A,B" the first pass takes "A" with the comma at 1, and the next starts at 2 and takes
    // "B" to the end.
    const std::string_view entry = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (std::optional<std::string> family = plat::find_installed_family(entry))
      return CKMStringU8(family->c_str());
    if (comma == std::string_view::npos) return CKMStringU8("");
    start = comma + 1;
  }
}
