// Fonts over FreeType (outlines, hinting, rasterising) and fontconfig (finding installed faces
// by name, language and character coverage).
#include "platform/font/font.h"
#include "platform/font/font_internal.h"
#include "platform/text/ascii.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace plat {

// Finds an installed font for a request through fontconfig, opens it with FreeType and turns
// characters into cached 17-level coverage bitmaps, which text measuring and line drawing both
// read. Opening runs from a name match over opening the file to sizing the face; from then on
// glyph lookup does the work and opens fallback faces when a character is missing. Fontconfig work
// shares one process-wide lock, while each font has its own lock around its faces and caches. A
// glyph lookup may take the fontconfig lock while holding the font's, so code that holds the
// fontconfig lock must not ask a font for glyphs.
std::mutex& fc_mutex() {
  static std::mutex m;
  return m;
}

// fontconfig keeps its configuration until FcFini; releasing it at exit keeps leak checkers
// quiet about memory that is in use for the whole run.
bool fc_ready() {
  // The static initialiser runs once even with several threads calling, and its result is kept:
  // after a failed FcInit later calls return false without trying again.
  static bool ok = [] {
    if (FcInit() != FcTrue) return false;
    std::atexit([] { FcFini(); });
    return true;
  }();
  return ok;
}

namespace {

// Enough glyphs for a screen of Japanese text; the cache starts over when it is full.
constexpr size_t kGlyphCacheLimit = 8192;

// Lower-case ASCII, full-width ASCII folded to ASCII and the ideographic space to a space, so
// that "ＭＳ ゴシック" and "ms ゴシック" name the same face.
std::string fold_name(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    auto c = static_cast<unsigned char>(name[i]);
    // U+FF01..U+FF5E is EF BC 81..EF BD 9E; U+3000 is E3 80 80.
    if (c == 0xEF && i + 2 < name.size()) {
      auto c1 = static_cast<unsigned char>(name[i + 1]),
           c2 = static_cast<unsigned char>(name[i + 2]);
      // Rebuilds the code point from the three bytes. "Ｍ" is EF BC AD: 0xF000 | 0x3C << 6 | 0x2D =
      // 0xFF2D, which the next lines turn into 0x4D, "M", and then "m".
      unsigned cp = 0xF000u | (c1 & 0x3Fu) << 6 | (c2 & 0x3Fu);
      if (cp >= 0xFF01 && cp <= 0xFF5E) {
        c = static_cast<unsigned char>(cp - 0xFF01 + 0x21);
        i += 3;
        out += ascii_lower(static_cast<char>(c));
        continue;
      }
    }
    if (c == 0xE3 && i + 2 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0x80 &&
        static_cast<unsigned char>(name[i + 2]) == 0x80) {
      out += ' ';
      i += 3;
      continue;
    }
    // Other bytes go through one at a time, so the rest of a multi-byte character follows in the
    // next turns of the loop.
    out += ascii_lower(static_cast<char>(c));
    ++i;
  }
  return out;
}

struct Substitution {
  // Must be written in the form fold_name produces, because only the requested name is folded
  // before the comparison; an entry "MS Gothic" would not be found.
  const char* name;  // folded
  std::vector<std::string> families;
};

// Built on the first call and shared afterwards. Full-width letters need no rows of their own, as
// folding has already made them ASCII.
const std::vector<Substitution>& substitutions() {
  static const std::vector<Substitution> table = {
      {"ms gothic", {"IPAGothic"}},
      {"ms ゴシック", {"IPAGothic"}},
      {"ms pgothic", {"IPAPGothic"}},
      {"ms pゴシック", {"IPAPGothic"}},
      {"ms ui gothic", {"IPAPGothic"}},
      {"ms mincho", {"IPAMincho", "IPAGothic"}},
      {"ms 明朝", {"IPAMincho", "IPAGothic"}},
      {"ms pmincho", {"IPAPMincho", "IPAPGothic"}},
      {"ms p明朝", {"IPAPMincho", "IPAPGothic"}},
      {"meiryo", {"IPAPGothic"}},
      {"メイリオ", {"IPAPGothic"}},
      {"meiryo ui", {"IPAPGothic"}},
      {"yu gothic", {"IPAPGothic"}},
      {"游ゴシック", {"IPAPGothic"}},
      {"yu gothic ui", {"IPAPGothic"}},
      {"arial", {"DejaVu Sans"}},
      {"tahoma", {"DejaVu Sans"}},
      {"verdana", {"DejaVu Sans"}},
      {"segoe ui", {"DejaVu Sans"}},
      {"microsoft sans serif", {"DejaVu Sans"}},
      {"ms sans serif", {"DejaVu Sans"}},
      {"times new roman", {"DejaVu Serif"}},
      {"ms serif", {"DejaVu Serif"}},
      {"georgia", {"DejaVu Serif"}},
      {"courier new", {"DejaVu Sans Mono"}},
      {"consolas", {"DejaVu Sans Mono"}},
      {"lucida console", {"DejaVu Sans Mono"}},
  };
  return table;
}

}  // namespace

const char* language_for(int charset) {
  switch (charset) {
    case kShiftJisCharset:
      return "ja";
    case kHangulCharset:
      return "ko";
    case kGb2312Charset:
      return "zh-cn";
    case kChineseBig5Charset:
      return "zh-tw";
    default:
      // No language: request_pattern then leaves FC_LANG out of its pattern.
      return nullptr;
  }
}

namespace {

// One threshold serves both the search and the decision to embolden artificially, so the two
// cannot disagree about what counts as bold.
bool wants_bold(const FontRequest& request) {
  return request.weight >= 600;
}

// A pattern for a request: family (when given), weight, slant and the charset's language.
FcPattern* request_pattern(const char* family, const FontRequest& request) {
  // The caller owns the pattern and has to destroy it.
  FcPattern* p = FcPatternCreate();
  if (family) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(p, FC_WEIGHT, wants_bold(request) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  if (const char* lang = language_for(request.charset)) {
    // The pattern keeps its own copy of the language set, so this one is released right away.
    FcLangSet* ls = FcLangSetCreate();
    FcLangSetAdd(ls, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddLangSet(p, FC_LANG, ls);
    FcLangSetDestroy(ls);
  }
  return p;
}

// What is kept of a fontconfig pattern after it is destroyed. The default weight and slant stand
// when the pattern has none.
struct Match {
  std::string file;
  int index = 0;
  std::string family;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
};

// Fails only when the pattern names no file, before anything is written to *out. The strings
// belong to the pattern and are therefore copied.
bool read_match(FcPattern* font, Match* out) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return false;
  out->file = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) out->index = index;
  FcChar8* family = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
    out->family = reinterpret_cast<const char*>(family);
  FcPatternGetInteger(font, FC_WEIGHT, 0, &out->weight);
  FcPatternGetInteger(font, FC_SLANT, 0, &out->slant);
  return true;
}

// A face can carry its name in several languages, so the names are tried by index until fontconfig
// has no more.
bool has_family(FcPattern* font, const std::string& folded) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (fold_name(reinterpret_cast<const char*>(name)) == folded) return true;
  }
  return false;
}

// fontconfig's best face for the pattern; when `exact_family` is given, only a face of that
// family counts. Caller holds fc_mutex.
bool fc_match(const char* family, const FontRequest& request, bool exact_family, Match* out) {
  FcPattern* p = request_pattern(family, request);
  // Both substitutions have to run before matching: the first applies the user's configuration,
  // the second fills in the properties still unset.
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* font = FcFontMatch(nullptr, p, &result);
  FcPatternDestroy(p);
  if (!font) return false;
  // FcFontMatch answers with the nearest face even when the family is not installed, hence the
  // name check. `family` may be null only when exact_family is false, since fold_name is then not
  // reached.
  bool ok = (!exact_family || has_family(font, fold_name(family))) && read_match(font, out);
  FcPatternDestroy(font);
  return ok;
}

// An installed face that has `code`, preferring the request's language and style.
bool fc_cover(char32_t code, const FontRequest& request, Match* out) {
  FcPattern* p = request_pattern(nullptr, request);
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, FcChar32(code));
  FcPatternAddCharSet(p, FC_CHARSET, cs);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  // The sorted list runs from the closest face to the farthest. The character set in the pattern
  // only influences that order, so each candidate is still asked for the character, and the first
  // that has it wins.
  FcFontSet* set = FcFontSort(nullptr, p, FcFalse, nullptr, &result);
  FcPatternDestroy(p);
  bool found = false;
  if (set) {
    for (int i = 0; i < set->nfont && !found; ++i) {
      FcCharSet* has = nullptr;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
          FcCharSetHasChar(has, FcChar32(code)) && read_match(set->fonts[i], out))
        found = true;
    }
    FcFontSetDestroy(set);
  }
  FcCharSetDestroy(cs);
  return found;
}

// A plain record without a destructor: copies share the same FT_Face, and whoever holds the last
// one must close it. The synth flags mark styles that were requested but that the face itself
// lacks.
struct Face {
  std::string file;
  int index = 0;
  FT_Face face = nullptr;
  bool synth_bold = false;
  bool synth_italic = false;
};

}  // namespace

// Everything behind a Font. The mutex covers the faces and the two maps, which change during
// lookups; request, family, metrics and the primary file name are settled before the Font is
// handed out, so they are read without it.
struct Font::Impl {
  mutable std::mutex mutex;
  FT_Library library = nullptr;
  FontRequest request;
  std::string family;
  TextMetrics tm;
  double em_px = 0;
  Face primary;
  // Grows only; face_of stores positions instead of pointers because push_back may move the
  // elements.
  std::vector<Face> fallbacks;
  std::unordered_map<char32_t, int> face_of;  // -1 primary, else index into fallbacks
  std::unordered_map<uint64_t, std::shared_ptr<const Glyph>> glyphs;

  ~Impl() {
    // Faces go before the library: FT_Done_FreeType frees the faces still open in it, so closing
    // them afterwards would touch freed memory.
    for (Face& f : fallbacks)
      if (f.face) FT_Done_Face(f.face);
    if (primary.face) FT_Done_Face(primary.face);
    if (library) FT_Done_FreeType(library);
  }

  // On failure f->face is left null, which tells the destructor that there is nothing to close.
  bool open_face(Face* f, std::string* error) {
    if (FT_New_Face(library, f->file.c_str(), f->index, &f->face) != 0) {
      f->face = nullptr;
      if (error) *error = "cannot open font file " + f->file;
      return false;
    }
    if (!FT_IS_SCALABLE(f->face)) {
      FT_Done_Face(f->face);
      f->face = nullptr;
      if (error) *error = "font is not scalable: " + f->file;
      return false;
    }
    FT_Select_Charmap(f->face, FT_ENCODING_UNICODE);
    return true;
  }

  // At 72 dpi one point is one pixel, and the size is given in 64ths: an em of 20 pixels is passed
  // as 1280. Fallbacks use the same em_px, which keeps them in scale with the primary face.
  bool set_em(Face* f) {
    return FT_Set_Char_Size(f->face, 0, FT_F26Dot6(std::lround(em_px * 64)), 72, 72) == 0;
  }

  // Sizes the primary face from the request and fills in the metrics.
  bool size_primary(std::string* error) {
    FT_Face face = primary.face;
    double units = face->units_per_EM ? face->units_per_EM : 2048;
    double a = face->ascender, d = -double(face->descender);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType reports a missing OS/2 table as version 0xFFFF. When the table is usable, its
    // Windows ascent and descent replace the general ones and define the cell.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      a = os2->usWinAscent;
      d = os2->usWinDescent;
    }
    if (a + d <= 0) a = units * 0.8, d = units * 0.2;
    double scale;
    // With 1000 units per em, ascent 900 and descent 300, height 24 gives scale 24 / 1200 = 0.02,
    // ascent 18, descent 6 and an em of 20. Height -20 gives 20 / 1000, the same scale and the
    // same metrics.
    if (request.height > 0) {
      scale = request.height / (a + d);
      tm.height = request.height;
      tm.ascent = int(std::lround(a * scale));
      // Taken as the remainder instead of rounded separately, so that ascent + descent is exactly
      // the requested height.
      tm.descent = tm.height - tm.ascent;
    } else {
      scale = -request.height / units;
      tm.ascent = int(std::lround(a * scale));
      tm.descent = int(std::lround(d * scale));
      tm.height = tm.ascent + tm.descent;
    }
    // Hinting works on whole pixels per em, as GDI's does.
    em_px = std::max(1.0, std::round(units * scale));
    tm.em = int(em_px);
    tm.internal_leading = tm.height - tm.em;
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (hhea) {
      // The part of the line gap that the cell does not already contain. With a gap of 100, a cell
      // of 1200 units and an hhea span of 1100, nothing is left; with a gap of 200, 100 units
      // remain, or 2 pixels at scale 0.02. A negative rest becomes 0.
      double gap = hhea->Line_Gap - ((a + d) - (hhea->Ascender - hhea->Descender));
      tm.external_leading = std::max(0, int(std::lround(gap * scale)));
    }
    tm.max_char_width = int(std::lround(face->max_advance_width * scale));
    // Has to come before load_advance below, which measures at the face's current size.
    if (!set_em(&primary)) {
      if (error) *error = "cannot size the font";
      return false;
    }
    // Artificial bold makes a character one pixel wider. load_advance adds that pixel itself, so
    // only the values taken from the font's tables need it here.
    int bold_extra = primary.synth_bold ? 1 : 0;
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
      tm.ave_char_width = int(std::lround(os2->xAvgCharWidth * scale)) + bold_extra;
    else
      tm.ave_char_width = load_advance(&primary, 'x');
    tm.max_char_width += bold_extra;
    return true;
  }

  // Loads glyph `index` of face `f` at the current size, with the synthetic styles.
  bool load(Face* f, FT_UInt index) {
    // Embedded bitmaps are refused because slanting and emboldening work on outlines.
    if (FT_Load_Glyph(f->face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return false;
    FT_GlyphSlot slot = f->face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (f->synth_italic) {
        FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
        FT_Outline_Transform(&slot->outline, &shear);
      }
      // 64 units are one pixel. Only the width grows, and the outline's advance stays as it was,
      // so callers add the extra pixel themselves.
      if (f->synth_bold) FT_Outline_EmboldenXY(&slot->outline, 64, 0);
    }
    return true;
  }

  // Rounds the advance from 64ths to whole pixels: 544 (8.5 pixels) becomes 576 >> 6 = 9. A glyph
  // that does not load counts as 0 wide.
  int load_advance(Face* f, char32_t code) {
    FT_UInt index = FT_Get_Char_Index(f->face, code);
    if (!load(f, index)) return 0;
    return int((f->face->glyph->advance.x + 32) >> 6) + (f->synth_bold ? 1 : 0);
  }

  // The face that draws `code`: the primary one when it has the character, else a fallback
  // found through fontconfig (kept open for later characters), else the primary's
  // missing-character glyph.
  Face* face_for(char32_t code, FT_UInt* index) {
    *index = FT_Get_Char_Index(primary.face, code);
    // Index 0 is the missing-character glyph. Control characters stop here even without a glyph,
    // which spares them a fontconfig search.
    if (*index != 0 || code < 0x20) return &primary;
    auto it = face_of.find(code);
    if (it == face_of.end()) {
      int which = -1;
      // A face already opened for other characters usually has the neighbours too, and asking
      // it is far cheaper than a fontconfig search.
      for (size_t i = 0; i < fallbacks.size() && which < 0; ++i)
        if (FT_Get_Char_Index(fallbacks[i].face, code) != 0) which = int(i);
      Match m;
      bool found = false;
      if (which < 0) {
        // Taken while the font's own mutex is held; taking the two in the opposite order elsewhere
        // could deadlock.
        std::lock_guard<std::mutex> fc(fc_mutex());
        found = fc_ready() && fc_cover(code, request, &m);
      }
      // Fontconfig may name the primary face although its character map has just answered no;
      // opening it a second time would not help, so this counts as not found.
      if (found && !(m.file == primary.file && m.index == primary.index)) {
        for (size_t i = 0; i < fallbacks.size(); ++i)
          if (fallbacks[i].file == m.file && fallbacks[i].index == m.index) which = int(i);
        if (which < 0) {
          Face f;
          f.file = m.file;
          f.index = m.index;
          if (open_face(&f, nullptr)) {
            // Judged by the fallback's own weight and slant, since it may be bold where the
            // primary is not, or the reverse.
            f.synth_bold = wants_bold(request) && m.weight < FC_WEIGHT_DEMIBOLD;
            f.synth_italic = request.italic && m.slant == FC_SLANT_ROMAN;
            if (set_em(&f)) {
              // From here the list owns the open face and the destructor closes it; a face that
              // cannot be sized is closed at once below.
              fallbacks.push_back(f);
              which = int(fallbacks.size()) - 1;
            } else {
              FT_Done_Face(f.face);
            }
          }
        }
      }
      // A failed search is stored as -1 too, so a character no face has is searched for only once.
      it = face_of.emplace(code, which).first;
    }
    if (it->second < 0) return &primary;
    // Valid until another fallback is added, so the pointer must not be kept beyond the current
    // lookup.
    Face* f = &fallbacks[size_t(it->second)];
    *index = FT_Get_Char_Index(f->face, code);
    return f;
  }

  // Each failure returns the glyph as filled so far, never null: blank, and with its advance if
  // loading succeeded.
  std::shared_ptr<const Glyph> make_glyph(char32_t code, GlyphMode mode) {
    auto g = std::make_shared<Glyph>();
    FT_UInt index;
    Face* f = face_for(code, &index);
    if (!load(f, index)) return g;
    FT_GlyphSlot slot = f->face->glyph;
    g->advance = int((slot->advance.x + 32) >> 6) + (f->synth_bold ? 1 : 0);
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return g;
    bool mono = mode == GlyphMode::kMono;
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    int w = int(bm.width), h = int(bm.rows);
    if (w <= 0 || h <= 0 || !bm.buffer) return g;
    if (bm.pixel_mode != (mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY)) return g;
    // Rounds the row up to a multiple of 4, so a width of 5 gives a pitch of 8.
    int pitch = (w + 3) & ~3;
    std::vector<uint8_t> levels(size_t(pitch) * size_t(h), 0);
    bool ink = false;
    for (int y = 0; y < h; ++y) {
      const uint8_t* src = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
      uint8_t* dst = levels.data() + size_t(y) * size_t(pitch);
      for (int x = 0; x < w; ++x) {
        uint8_t v;
        if (mono) {
          // Mono rows hold eight pixels per byte, leftmost in the highest bit: x = 10 is bit 5 of
          // byte 1.
          v = (src[x >> 3] >> (7 - (x & 7)) & 1) ? 16 : 0;
        } else {
          unsigned grays = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
          // Rounds to the nearest of 17 levels. With 255 as the maximum, 255 gives 16, 128 gives
          // 8, and values up to 7 give 0.
          v = uint8_t((src[x] * 16u + grays / 2) / grays);
        }
        dst[x] = v;
        ink |= v != 0;
      }
    }
    // Faint coverage can round to 0 everywhere. Returning before levels is set keeps such a glyph
    // blank, so drawing skips it.
    if (!ink) return g;
    g->black_box_x = w;
    g->black_box_y = h;
    g->origin_x = slot->bitmap_left;
    g->origin_y = slot->bitmap_top;
    g->pitch = pitch;
    g->levels = std::move(levels);
    return g;
  }

  std::shared_ptr<const Glyph> glyph(char32_t code, GlyphMode mode) {
    // The lowest bit holds the mode, so both renderings of a character have their own entry: "A"
    // (0x41) is 0x82 in gray and 0x83 in mono.
    uint64_t key = uint64_t(code) << 1 | (mode == GlyphMode::kMono ? 1 : 0);
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;
    // Glyphs still in use survive the clearing, because callers hold shared pointers to them.
    if (glyphs.size() >= kGlyphCacheLimit) glyphs.clear();
    auto g = make_glyph(code, mode);
    glyphs.emplace(key, g);
    return g;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

namespace {

// The part common to both ways of opening. Height 0 is refused because it would scale everything
// to nothing.
std::unique_ptr<Font::Impl> start(const FontRequest& request, std::string* error) {
  if (request.height == 0) {
    if (error) *error = "font height 0";
    return nullptr;
  }
  auto impl = std::make_unique<Font::Impl>();
  impl->request = request;
  if (FT_Init_FreeType(&impl->library) != 0) {
    // Keeps the destructor from shutting down a library that did not start.
    impl->library = nullptr;
    if (error) *error = "cannot start FreeType";
    return nullptr;
  }
  return impl;
}

}  // namespace

std::unique_ptr<Font> Font::open_file(const std::string& path, const FontRequest& request,
                                      std::string* error) {
  auto impl = start(request, error);
  if (!impl) return nullptr;
  impl->primary.file = path;
  if (!impl->open_face(&impl->primary, error)) return nullptr;
  FT_Face face = impl->primary.face;
  // No fontconfig match exists here, so the file's own style flags decide what has to be imitated.
  // An early return destroys impl, which closes whatever was opened.
  impl->primary.synth_bold = wants_bold(request) && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  impl->primary.synth_italic = request.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  impl->family = face->family_name ? face->family_name : "";
  if (!impl->size_primary(error)) return nullptr;
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

std::unique_ptr<Font> Font::open(const FontRequest& request, std::string* error) {
  auto impl = start(request, error);
  if (!impl) return nullptr;
  Match m;
  bool found = false;
  {
    // Held for the search only; the block ends before FreeType opens the file.
    std::lock_guard<std::mutex> fc(fc_mutex());
    if (!fc_ready()) {
      if (error) *error = "fontconfig is not available";
      return nullptr;
    }
    if (!request.face.empty()) found = fc_match(request.face.c_str(), request, true, &m);
    if (!found) {
      for (const std::string& sub : substitute_families(request.face)) {
        if ((found = fc_match(sub.c_str(), request, true, &m))) break;
      }
    }
    // Last resort, where the nearest face of whatever family is accepted. A missing "Arial"
    // arrives here only after "DejaVu Sans" has failed as well.
    if (!found)
      found = fc_match(request.face.empty() ? nullptr : request.face.c_str(), request, false, &m);
  }
  if (!found) {
    if (error) *error = "no installed font for \"" + request.face + "\"";
    return nullptr;
  }
  impl->primary.file = m.file;
  impl->primary.index = m.index;
  if (!impl->open_face(&impl->primary, error)) return nullptr;
  impl->primary.synth_bold = wants_bold(request) && m.weight < FC_WEIGHT_DEMIBOLD;
  impl->primary.synth_italic = request.italic && m.slant == FC_SLANT_ROMAN;
  impl->family = m.family;
  if (!impl->size_primary(error)) return nullptr;
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

const std::string& Font::family() const {
  return impl_->family;
}
const std::string& Font::file() const {
  return impl_->primary.file;
}
const FontRequest& Font::request() const {
  return impl_->request;
}
const TextMetrics& Font::metrics() const {
  return impl_->tm;
}

// Goes through the gray glyph, so measuring also fills the cache for drawing. Mono text has the
// same advances, because loading does not depend on the mode.
int Font::advance(char32_t code) const {
  return glyph(code, GlyphMode::kGray)->advance;
}

// Loading, rendering and the cache all happen under the lock; the returned glyph is constant and
// can be read after it is released.
std::shared_ptr<const Glyph> Font::glyph(char32_t code, GlyphMode mode) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->glyph(code, mode);
}

namespace {

// Calls f(code point) for each character of UTF-16 text; a lone surrogate is a character too.
template <typename F>
void for_each_code(std::u16string_view text, F&& f) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i then skips
      // the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    f(c);
  }
}

}  // namespace

// Empty text is 0 wide but still one line high. The lock is taken anew for each character, so
// other threads can use the font in between.
TextSize Font::extent(std::u16string_view text) const {
  TextSize s{0, impl_->tm.height};
  for_each_code(text, [&](char32_t c) { s.cx += advance(c); });
  return s;
}

TextSize Font::char_extent(char16_t unit) const {
  return {advance(unit), impl_->tm.height};
}

TextSize measure_line(const Font& font, std::u16string_view text) {
  return font.extent(text);
}

namespace {

// Non-premultiplied "over": colour `rgb` at alpha `sa` (0..255) onto `dst`.
uint32_t blend_over(uint32_t dst, uint32_t rgb, uint32_t sa) {
  if (sa == 0) return dst;
  uint32_t da = dst >> 24;
  if (sa == 255 || da == 0) return sa << 24 | (rgb & 0xFFFFFF);
  // Half-covered white (sa 128) over opaque black: keep = 255 * 127 = 32385, out_a255 = 32640 +
  // 32385 = 65025, so alpha stays 255 and each channel becomes 128. sa is at least 1 here, so the
  // division below cannot be by zero.
  uint32_t keep = da * (255 - sa);  // destination weight, scaled by 255
  uint32_t out_a255 = sa * 255 + keep;
  uint32_t out_a = (out_a255 + 127) / 255;
  // Text over its own colour (overlapping glyphs, a line drawn twice) only gains alpha.
  if (((dst ^ rgb) & 0xFFFFFF) == 0) return out_a << 24 | (rgb & 0xFFFFFF);
  float inv = 1.0f / float(out_a255);
  float ws = float(sa * 255) * inv, wd = float(keep) * inv;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    float c = float(rgb >> shift & 0xFF) * ws + float(dst >> shift & 0xFF) * wd + 0.5f;
    out |= std::min(uint32_t(c), 255u) << shift;
  }
  return out_a << 24 | out;
}

}  // namespace

int draw_line(const Font& font, std::u16string_view text, int x, int y, uint32_t argb,
              const Canvas& canvas, GlyphMode mode) {
  int pen = x;
  int ascent = font.metrics().ascent;
  uint32_t alpha = argb >> 24;
  // An unusable canvas only turns off the painting; the pen still moves and the width is returned.
  bool can_draw =
      canvas.pixels && canvas.width > 0 && canvas.height > 0 && canvas.pitch >= canvas.width;
  // Alpha for each coverage level, worked out once per line.
  uint32_t level_alpha[17];
  // For alpha 255, level 8 gives (2040 + 8) / 16 = 128 and level 16 gives exactly 255, so full
  // coverage keeps the colour's own alpha.
  for (uint32_t v = 0; v <= 16; ++v) level_alpha[v] = (v * alpha + 8) / 16;
  for_each_code(text, [&](char32_t c) {
    auto g = font.glyph(c, mode);
    if (can_draw && !g->blank()) {
      int left = pen + g->origin_x, top = y + ascent - g->origin_y;
      // The part of the black box that lies on the canvas.
      int c0 = std::max(0, -left), c1 = std::min(g->black_box_x, canvas.width - left);
      int r0 = std::max(0, -top), r1 = std::min(g->black_box_y, canvas.height - top);
      for (int r = r0; r < r1; ++r) {
        uint32_t* row = canvas.pixels + size_t(top + r) * size_t(canvas.pitch);
        const uint8_t* levels = g->levels.data() + size_t(r) * size_t(g->pitch);
        for (int col = c0; col < c1; ++col) {
          if (uint8_t v = levels[col]) {
            uint32_t& px = row[left + col];
            px = blend_over(px, argb, level_alpha[v]);
          }
        }
      }
    }
    // Blank and clipped glyphs advance the pen too, which keeps the result equal to Font::extent.
    pen += g->advance;
  });
  return pen - x;
}

std::vector<std::string> substitute_families(std::string_view face) {
  std::string folded = fold_name(face);
  for (const Substitution& s : substitutions())
    if (folded == s.name) return s.families;
  return {};
}

namespace {

// Calls visit(name, k) for the k-th family name of every installed face, under the fontconfig
// lock (visit must not query fontconfig itself).
template <typename Visit>
void visit_family_names(Visit visit) {
  std::lock_guard<std::mutex> fc(fc_mutex());
  if (!fc_ready()) return;
  // An empty pattern matches every installed font, and the object set limits the answer to family
  // names. The names belong to the set destroyed below, so visit has to copy what it keeps.
  FcPattern* p = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, p, os);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* name = nullptr;
      for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &name) == FcResultMatch;
           ++k)
        visit(std::string_view(reinterpret_cast<const char*>(name)), k);
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(p);
}

}  // namespace

std::vector<std::string> list_font_families() {
  std::vector<std::string> names;
  visit_family_names([&](std::string_view name, int k) {
    if (k == 0) names.emplace_back(name);
  });
  // std::unique removes only neighbouring repeats, so the sort has to come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::optional<std::string> find_installed_family(std::string_view name) {
  if (name.empty()) {
    // list_font_families takes the fontconfig lock itself, and the mutex is not recursive, so it
    // must not be held here.
    std::vector<std::string> all = list_font_families();
    if (all.empty()) return std::nullopt;
    return all.front();
  }
  // Several faces may spell the name differently; the spelling that matches exactly wins, else
  // the first in byte order, so the answer never depends on the order of the font set.
  std::optional<std::string> best;
  // For "arial" with "Arial" and "ARIAL" installed the answer is "ARIAL", the first in byte order;
  // if "arial" itself turns up, it replaces either and later spellings are ignored.
  const auto EnumFontProc = [&](std::string_view spelled, int) {
    if (!ascii_equal_nocase(spelled, name) || (best && *best == name)) return;
    if (spelled == name || !best || spelled < *best) best = std::string(spelled);
  };
  visit_family_names(EnumFontProc);
  return best;
}

}  // namespace plat
