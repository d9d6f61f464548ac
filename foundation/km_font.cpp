// CKMFont over the platform's font source.
#include "foundation/km_font.h"

#include <cstdlib>
#include <cstring>

#include "platform/font/font.h"
#include "platform/text/text.h"

// The case labels are Windows code page numbers. The header's default argument is 932, so the call
// without an argument in Create yields kShiftJisCharset (128).
int GetCharsetForACP(unsigned codePage) {
  switch (codePage) {
    case 932:
      return kShiftJisCharset;
    case 936:
      return kGb2312Charset;
    case 949:
      return kHangulCharset;
    case 950:
      return kChineseBig5Charset;
    default:
      return kDefaultCharset;
  }
}

CKMFont::CKMFont() : m_size(0), m_size2(0), m_glyphBits(nullptr), m_glyphStride(0), m_glyphSide(0) {
  std::memset(&m_logFont, 0, sizeof m_logFont);
}

CKMFont::~CKMFont() {
  Destroy();
}

// Create and CreateIndirect run this before they check their arguments, so a refused request still
// drops the font held before.
void CKMFont::Destroy() {
  m_font.reset();
  m_glyphStore.clear();
  m_glyphStore.shrink_to_fit();
  m_glyphBits = nullptr;
  m_glyphStride = 0;
  m_glyphSide = 0;
  std::memset(&m_logFont, 0, sizeof m_logFont);
  m_size = m_size2 = 0;
  m_faceName.Empty();
}

bool CKMFont::Create(const char* face, int height) {
  Destroy();
  // The limit of 31 bytes leaves room for the terminator in the 32-byte faceName field, which the
  // strcpy below relies on.
  if (!face || height <= 0 || std::strlen(face) > size_t(kMaxFaceNameBytes)) return false;
  KMLogFont lf;
  std::memset(&lf, 0, sizeof lf);
  lf.height = height;
  lf.weight = kFontWeightNormal;
  lf.charSet = uint8_t(GetCharsetForACP());
  lf.quality = kAntialiasedQuality;
  std::strcpy(lf.faceName, face);
  return Make(lf);
}

bool CKMFont::CreateIndirect(const KMLogFont* logFont) {
  Destroy();
  if (!logFont || logFont->height == 0) return false;
  // A face name without its terminator inside the field is not a name.
  if (!std::memchr(logFont->faceName, 0, sizeof logFont->faceName)) return false;
  return Make(*logFont);
}

// Both creators end here after Destroy, so the early return for an unconvertible name leaves the
// object empty without another cleanup.
bool CKMFont::Make(const KMLogFont& lf) {
  plat::FontRequest request;
  request.face = plat::cp932_to_utf8(lf.faceName);
  if (request.face.empty() && lf.faceName[0]) return false;  // no CP932 converter
  request.height = lf.height;
  request.weight = lf.weight > 0 ? lf.weight : kFontWeightNormal;
  request.italic = lf.italic != 0;
  request.charset = lf.charSet;
  m_font = plat::Font::open(request);
  if (!m_font) {
    Destroy();
    return false;
  }
  m_logFont = lf;
  // The sign is kept here; CreateGlyphBitmap takes the magnitude itself.
  m_size = m_size2 = lf.height;
  m_faceName = CKMString(m_logFont.faceName);
  CreateGlyphBitmap();
  return true;
}

void CKMFont::CreateGlyphBitmap() {
  if (!m_font) return;
  m_glyphStore.clear();
  // An em height (negative) sizes the bitmap by its magnitude.
  int size = std::abs(m_size);
  // Rounds 2 x size + 4 up to a multiple of 32. Size 14 gives 63 / 32 = 1, so 32; size 15 gives 65
  // / 32 = 2, so 64.
  int side = (2 * size + 35) / 32 * 32;
  m_glyphStore.assign(size_t(side) * size_t(side), 0);
  m_glyphSide = side;
  m_glyphStride = side;  // a multiple of 32 bytes: rows need no padding
  // Points into the vector's storage, so it must be set again whenever m_glyphStore is reassigned.
  m_glyphBits = m_glyphStore.data();
}
