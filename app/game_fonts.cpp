// Building the game fonts before a frame is drawn, choosing the message face, and finding which
// of a list of faces is installed.
#include "app/game_fonts.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "app/quillon.h"
#include "platform/font/font.h"
#include "platform/text/text.h"

namespace {

std::string_view U8View(const CKMStringU8& text) {
  return text.GetString() ? std::string_view(text.GetString()) : std::string_view();
}

}  // namespace

bool IsFontInstalled(const CKMStringU8& face) {
  return plat::find_installed_family(U8View(face)).has_value();
}

static_assert(sizeof kGameFontTable / sizeof kGameFontTable[0] == CQuillon::kGameFontCount);

CKMString CQuillon::StoredMessageFace() const {
  // The stored face need not end inside its field; it is used only up to its last byte.
  char face[sizeof system.messageFontFace + 1] = {};
  std::memcpy(face, system.messageFontFace, sizeof system.messageFontFace);
  return CKMString(face);
}

bool CQuillon::BuildFonts(const DrawIdle& idle) {
  if (!fontRebuildRequested) return true;
  const CKMString stored = StoredMessageFace();
  const char* face = stored.GetString();
  bool ok = true;
  for (int i = 0; i < kGameFontCount; ++i) {
    const GameFontSpec& spec = kGameFontTable[i];
    FontHolder& font = fonts.At(idle, size_t(i));
    font.m_useGlyphFont = env.d3dxFont ? 0 : 1;
    const bool message = spec.face == nullptr;
    if (!font.Create(&d3d, message ? face : spec.face, spec.height, message ? system.antialias : 0))
      ok = false;
  }
  if (ok) {
    const bool monospaced = currentLanguage && currentLanguage->monospaced;
    for (int i = 0; i < kGameFontCount; ++i)
      fonts.At(idle, size_t(i)).SetMonospace(monospaced, kGameFontTable[i].height);
  }
  lastFontFace = face;
  fontRebuildRequested = false;
  return ok;
}

bool CQuillon::SetMessageFont(const char* face, bool force) {
  if (force) fontRebuildRequested = true;
  if (!face) return false;
  if (lastFontFace == CKMString(face)) return false;
  fontRebuildRequested = true;
  // A face too long for the field keeps only whole characters.
  const size_t length = plat::cp932_prefix_length(face, sizeof system.messageFontFace - 1);
  std::memset(system.messageFontFace, 0, sizeof system.messageFontFace);
  std::memcpy(system.messageFontFace, face, length);
  return true;
}

CKMStringU8 CQuillon::FirstInstalledFont(const CKMStringU8& list) {
  const std::string_view text = U8View(list);
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string_view entry =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                           : comma - start);
    if (std::optional<std::string> family = plat::find_installed_family(entry))
      return CKMStringU8(family->c_str());
    if (comma == std::string_view::npos) return CKMStringU8("");
    start = comma + 1;
  }
}
