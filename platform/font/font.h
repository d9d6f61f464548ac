// Installed fonts as a glyph source: a face chosen by family name, sized with the two meanings of
// a GDI font height, its text metrics, advances and 17-level coverage bitmaps, and a line
// renderer into 32-bit pixels. Measuring and drawing read the same glyphs, so the widths that
// lay text out are the widths drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// GDI character-set numbers; a font request carries one as the language it is meant for.
constexpr int kAnsiCharset = 0;
constexpr int kDefaultCharset = 1;
constexpr int kShiftJisCharset = 128;
constexpr int kHangulCharset = 129;
constexpr int kGb2312Charset = 134;
constexpr int kChineseBig5Charset = 136;

struct FontRequest {
  std::string face;  // family name, UTF-8 (e.g. "MS Gothic", "ＭＳ ゴシック", "IPAGothic")
  // > 0: cell height (ascent + descent == height); < 0: em height -height; 0 is refused.
  int height = 0;
  int weight = 400;  // 100..900; 600 and above asks for bold
  bool italic = false;
  int charset = kDefaultCharset;
};

struct TextMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internal_leading = 0;  // height - em height
  int external_leading = 0;
  int ave_char_width = 0;
  int max_char_width = 0;
  int em = 0;  // em height in pixels
};

struct TextSize {
  int cx = 0;
  int cy = 0;
};

enum class GlyphMode {
  kGray,  // coverage 0..16
  kMono,  // antialiasing off: coverage 0 or 16 only
};

// One rendered character. The black box is the smallest rectangle holding its ink; origin_x is
// the box's left edge from the pen position, origin_y its top row above the baseline (so the
// box's top lies at row ascent - origin_y of the character cell). Blank characters (a space)
// have no levels and an empty box, but still an advance.
struct Glyph {
  int black_box_x = 0;
  int black_box_y = 0;
  int origin_x = 0;
  int origin_y = 0;
  int advance = 0;              // cell advance in pixels
  int pitch = 0;                // bytes per row of levels, a multiple of 4
  std::vector<uint8_t> levels;  // pitch * black_box_y coverage values, 0..16

  bool blank() const { return levels.empty(); }
  uint8_t level(int x, int y) const { return levels[size_t(y) * size_t(pitch) + size_t(x)]; }
};

// 32-bit 0xAARRGGBB pixels to draw into; rows `pitch` pixels apart.
struct Canvas {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

// An open face at one size. Every call may come from any thread; calls on one Font are
// serialised inside it (a FreeType face is never used by two threads at once).
class Font {
 public:
  // The installed face that best answers the request: the family itself when installed; else
  // the usual stand-in for a Windows face (see substitute_families); else what fontconfig
  // offers for the name and the charset's language. Null (with *error) when no face opens.
  static std::unique_ptr<Font> open(const FontRequest& request, std::string* error = nullptr);
  // A given font file (face index 0), e.g. a pinned file for tests; no substitution.
  static std::unique_ptr<Font> open_file(const std::string& path, const FontRequest& request,
                                         std::string* error = nullptr);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& family() const;  // family of the face in use
  const std::string& file() const;    // its file
  const FontRequest& request() const;
  const TextMetrics& metrics() const;

  // Cell advance of one character (a UTF-16 unit or a whole code point). Characters the face
  // lacks come from another installed face that has them, scaled to the same em; with none,
  // the face's missing-character glyph.
  int advance(char32_t code) const;
  // Width = the sum of the advances (surrogate pairs count as one character), height = the
  // metrics' height; as GetTextExtentPoint32W gives them.
  TextSize extent(std::u16string_view text) const;
  TextSize char_extent(char16_t unit) const;

  // The character's coverage bitmap. Never fails: a character that cannot be rendered is blank.
  // The result is shared with an internal cache and never changes.
  std::shared_ptr<const Glyph> glyph(char32_t code, GlyphMode mode = GlyphMode::kGray) const;

  struct Impl;

 private:
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// One line of text the way DT_CALCRECT | DT_SINGLELINE measures it: the width of the advances,
// the font's height. Line breaks are not interpreted.
TextSize measure_line(const Font& font, std::u16string_view text);

// Draws one line with the top-left of its first character cell at (x, y): every pixel a glyph
// covers is blended over the canvas ("over" compositing) in `argb` with alpha = coverage / 16 x
// the colour's alpha. Pixels outside the canvas are skipped. Returns the width drawn (the sum
// of the advances).
int draw_line(const Font& font, std::u16string_view text, int x, int y, uint32_t argb,
              const Canvas& canvas, GlyphMode mode = GlyphMode::kGray);

// Stand-in families for a Windows face name, best first (empty when the name has none), e.g.
// "MS Gothic" -> {"IPAGothic"}, "Arial" -> {"DejaVu Sans"}. Names compare without regard to
// case and to full-width forms.
std::vector<std::string> substitute_families(std::string_view face);

// Every installed family (the first name of each face), sorted, without repeats.
std::vector<std::string> list_font_families();

// The installed family called exactly `name`: any family name of an installed face counts (a
// face may carry several, e.g. "IPAGothic" and "IPAゴシック"), ASCII letters compare without
// regard to case, every other byte (blanks too) must be equal. The answer is the name as the
// font set spells it; an empty name answers the first of list_font_families(). No stand-in is
// ever tried: nullopt when no face has the name.
std::optional<std::string> find_installed_family(std::string_view name);

// One installed family as a font choice offers it. Faces of one family are merged: the family is
// scalable or fixed-pitch when one of its faces is, and supports every character set one of
// them supports.
struct FontFamily {
  std::string name;  // CP932, 1..31 bytes: the English family name where one exists, else the first
  bool scalable = false;
  bool fixed_pitch = false;   // spacing mono or dual, or a fixed-width face
  std::vector<int> charsets;  // GDI character sets, ascending
  bool supports(int charset) const;
};

// Every installed family whose name converts to CP932 exactly and fits in 31 bytes, sorted by
// that name; the others are not offered. Faces come only from fontconfig's list; what is read
// from a face's file (its code-page bits) is kept per file and read again only when the file
// changes.
std::vector<FontFamily> font_catalog();

}  // namespace plat
