// The catalog of installed families for the font choice: fontconfig lists the faces, FreeType
// reads each file's OS/2 code-page bits once, and the families come out under CP932 names.
#include <sys/stat.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/font/font.h"
#include "platform/font/font_internal.h"
#include "platform/font/font_testing.h"
#include "platform/text/text.h"

namespace plat {

namespace {

// Builds the list of font families afresh on each request, keeping only per-file facts between
// calls. font_catalog takes either an injected list or the result of scan_installed, converts each
// name to CP932, drops those that do not fit and sorts the rest. The scan walks fontconfig's
// faces, asks facts_of what the font file says about itself, and folds the faces of one name into
// one record. g_catalog_mu guards the injected list and the file cache; the scan takes fc_mutex
// while it is held, so code that needs both must lock them in that order.
constexpr size_t kMaxNameBytes = 31;  // the stored face field holds 32 bytes with its NUL

// Bits of ulCodePageRange1 and the character set each stands for.
constexpr struct {
  int bit;
  int charset;
} kCodePageBits[] = {
    {0, 0},     {1, 238},   {2, 204},   {3, 161},   {4, 162},  {5, 177},
    {6, 178},   {7, 186},   {8, 163},   {16, 222},  {17, 128}, {18, 134},  // 936: GB2312
    {19, 129},  {20, 136},  {21, 130},  {31, 2},
};

// Character sets a face without code-page bits supports when it covers the language.
constexpr struct {
  int charset;
  const char* language;
} kLanguageCharsets[] = {{0, "en"}, {128, "ja"}, {129, "ko"}, {134, "zh-cn"}, {136, "zh-tw"}};

std::mutex g_catalog_mu;
// An empty vector still stands in for the installed fonts and gives an empty catalog; only nullopt
// brings the scan back.
std::optional<std::vector<ScannedFontFamily>> g_injected;
// Atomic because font_catalog_files_read loads it without taking g_catalog_mu.
std::atomic<uint64_t> g_files_read{0};

// What one face file says about itself, kept while the file stays the same.
struct FileFacts {
  int64_t mtime_ns = 0;
  int64_t size = 0;
  bool has_code_pages = false;
  uint32_t code_pages = 0;
  bool fixed_width = false;
};
// Keyed by path and face index, since one font collection file can hold several faces.
std::map<std::pair<std::string, int>, FileFacts> g_file_cache;

bool file_stamp(const std::string& file, int64_t* mtime_ns, int64_t* size) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return false;
  *mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  *size = int64_t(st.st_size);
  return true;
}

// The face's facts, from the cache when its file has not changed. Caller holds g_catalog_mu.
FileFacts facts_of(FT_Library* library, const std::string& file, int index) {
  FileFacts facts;
  // A file that cannot be examined yields default facts and is not cached, so the next scan tries
  // it again.
  if (!file_stamp(file, &facts.mtime_ns, &facts.size)) return facts;
  const auto key = std::make_pair(file, index);
  auto it = g_file_cache.find(key);
  if (it != g_file_cache.end() && it->second.mtime_ns == facts.mtime_ns &&
      it->second.size == facts.size)
    return it->second;
  // FreeType starts at the first cache miss and then serves the later faces of the same scan; a
  // scan answered wholly from the cache never starts it. The caller owns the library and releases
  // it.
  if (!*library && FT_Init_FreeType(library) != 0) *library = nullptr;
  FT_Face face = nullptr;
  if (*library && FT_New_Face(*library, file.c_str(), index, &face) == 0) {
    g_files_read.fetch_add(1);
    facts.fixed_width = FT_IS_FIXED_WIDTH(face);
    // The table belongs to the face, so its fields are copied out before FT_Done_Face.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Version 0 tables end before the code-page fields.
    if (os2 && os2->version != 0xFFFF && os2->version >= 1) {
      facts.has_code_pages = true;
      facts.code_pages = uint32_t(os2->ulCodePageRange1);
    }
    FT_Done_Face(face);
  }
  // Stored even when FreeType could not open the face: the defaults then stand, and the file is
  // not tried again until its time or size changes.
  g_file_cache[key] = facts;
  return facts;
}

// The English family name of a face where it has one, else its first.
std::string family_name(FcPattern* font) {
  FcChar8* first = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &first) != FcResultMatch) return {};
  FcChar8* name = nullptr;
  // Family names and their languages are parallel lists in the pattern, so index k pairs a name
  // with its language. The strings belong to the pattern; returning std::string copies them before
  // it is destroyed.
  for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &name) == FcResultMatch; ++k) {
    FcChar8* lang = nullptr;
    if (FcPatternGetString(font, FC_FAMILYLANG, k, &lang) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0)
      return reinterpret_cast<const char*>(name);
  }
  return reinterpret_cast<const char*>(first);
}

void merge_charsets(std::vector<int>& into, const std::vector<int>& more) {
  // Keeps the result ascending and free of duplicates: {0, 128} merged with {128, 129} gives {0,
  // 128, 129}.
  into.insert(into.end(), more.begin(), more.end());
  std::sort(into.begin(), into.end());
  into.erase(std::unique(into.begin(), into.end()), into.end());
}

// The installed families from fontconfig's list, one record per family name.
std::vector<ScannedFontFamily> scan_installed() {
  std::map<std::string, ScannedFontFamily> families;
  FT_Library library = nullptr;
  {
    std::lock_guard<std::mutex> fc(fc_mutex());
    if (!fc_ready()) return {};
    FcPattern* p = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FILE, FC_INDEX, FC_SCALABLE,
                                       FC_SPACING, FC_LANG, nullptr);
    FcFontSet* set = FcFontList(nullptr, p, os);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      const std::string name = family_name(font);
      FcChar8* file = nullptr;
      if (name.empty() || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      int index = 0;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      FcBool scalable = FcFalse;
      FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
      int spacing = FC_PROPORTIONAL;
      FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
      FcLangSet* langs = nullptr;
      FcPatternGetLangSet(font, FC_LANG, 0, &langs);
      // This runs with both locks held: facts_of needs g_catalog_mu, which font_catalog took
      // before calling the scan.
      const FileFacts facts = facts_of(&library, reinterpret_cast<const char*>(file), index);
      ScannedFontFamily& f = families[name];
      f.name = name;
      f.scalable = f.scalable || scalable == FcTrue;
      f.fixed_pitch =
          f.fixed_pitch || spacing == FC_MONO || spacing == FC_DUAL || facts.fixed_width;
      // A family gets the union of its faces' character sets, so one face that supports a set is
      // enough. Only FcLangEqual counts as coverage: a face that has the language for another
      // territory, such as zh-tw when zh-cn is asked for, does not pass.
      merge_charsets(f.charsets, face_charsets(facts.has_code_pages, facts.code_pages,
                                               [langs](const char* language) {
                                                 return langs &&
                                                        FcLangSetHasLang(
                                                            langs, reinterpret_cast<const FcChar8*>(
                                                                       language)) == FcLangEqual;
                                               }));
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
  }
  if (library) FT_Done_FreeType(library);
  std::vector<ScannedFontFamily> out;
  out.reserve(families.size());
  for (auto& entry : families) out.push_back(std::move(entry.second));
  return out;
}

}  // namespace

bool FontFamily::supports(int charset) const {
  return std::binary_search(charsets.begin(), charsets.end(), charset);
}

std::vector<int> face_charsets(bool has_code_pages, uint32_t code_page_range1,
                               const std::function<bool(const char* language)>& covers) {
  std::vector<int> out;
  if (has_code_pages) {
    // The shift binds tighter than the mask, so each pass tests one bit. A range of 0x00020001 has
    // bits 0 and 17 set and gives {0, 128}. A face that has the fields but no listed bit gets an
    // empty list; the language test is not used as a fallback.
    for (const auto& b : kCodePageBits)
      if (code_page_range1 >> b.bit & 1u) out.push_back(b.charset);
  } else {
    for (const auto& l : kLanguageCharsets)
      if (covers(l.language)) out.push_back(l.charset);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<FontFamily> font_catalog() {
  std::lock_guard<std::mutex> lock(g_catalog_mu);
  // The injected list is copied, so moving the character sets out of scanned below leaves it
  // intact for the next call.
  std::vector<ScannedFontFamily> scanned = g_injected ? *g_injected : scan_installed();
  std::vector<FontFamily> out;
  for (ScannedFontFamily& s : scanned) {
    // The length limit applies to the converted name: 15 double-byte characters take 30 bytes and
    // fit, 16 take 32 and are dropped.
    FontFamily f;
    // A name that cannot be stored and read back exactly could never be chosen again.
    if (!utf8_to_cp932_exact(s.name, f.name) || f.name.empty() || f.name.size() > kMaxNameBytes)
      continue;
    f.scalable = s.scalable;
    f.fixed_pitch = s.fixed_pitch;
    f.charsets = std::move(s.charsets);
    // Injected families may list their sets in any order or twice, while FontFamily::supports does
    // a binary search and needs them ascending.
    std::sort(f.charsets.begin(), f.charsets.end());
    f.charsets.erase(std::unique(f.charsets.begin(), f.charsets.end()), f.charsets.end());
    out.push_back(std::move(f));
  }
  // Sorted again because the byte order of CP932 names can differ from that of the UTF-8 names the
  // scan was keyed by.
  std::sort(out.begin(), out.end(),
            [](const FontFamily& a, const FontFamily& b) { return a.name < b.name; });
  return out;
}

void inject_font_catalog(std::optional<std::vector<ScannedFontFamily>> families) {
  std::lock_guard<std::mutex> lock(g_catalog_mu);
  g_injected = std::move(families);
}

uint64_t font_catalog_files_read() {
  return g_files_read.load();
}

void forget_font_catalog_cache() {
  std::lock_guard<std::mutex> lock(g_catalog_mu);
  g_file_cache.clear();
}

}  // namespace plat
