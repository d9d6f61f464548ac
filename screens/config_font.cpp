// The Text page's font choice (the installed faces of the GB2312 character set, the current and
// the default one, the arrows) and the sample window that shows the text settings at work.
#include "screens/config_font.h"

#include <cstdlib>
#include <cstring>

#include "app/image_slots.h"
#include "app/quillon.h"
#include "platform/font/font.h"
#include "screens/config_pages.h"
#include "screens/config_screen_state.h"

namespace {

constexpr int32_t kNameFont = 1;
constexpr int32_t kPreviewFont = 2;
constexpr int32_t kShadowRed = 0x38, kShadowGreen = 0x0B, kShadowBlue = 0x0B;

// The bits a face of the catalog reports: outline faces are TrueType or vector faces.
uint8_t PitchAndFamily(const plat::FontFamily& f) {
  uint8_t bits = f.fixed_pitch ? 0 : kFontVariablePitch;
  if (f.scalable) bits |= kFontVector | kFontTrueType;
  return bits;
}

// Sets colour and alpha as both the current and the target values, so no motion changes them.
void Colour(Sprite* s, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  if (!s) return;
  s->red = s->targetRed = red;
  s->green = s->targetGreen = green;
  s->blue = s->targetBlue = blue;
  s->alpha = s->targetAlpha = alpha;
}

// A text sprite of layer 1 showing UTF-8 text, replacing *index.
Sprite* TextSprite(CQuillon& app, int32_t* index, int32_t font, int32_t x, int32_t y,
                   const char* text, unsigned codePage) {
  int32_t layer = 1;
  if (app.ReallocateSprite(index, &layer, 1) == -1) return nullptr;
  char16_t* wide = MultiByteToWide(text ? text : "", codePage);
  app.SetTextSprite(1, *index, font, x, y, wide ? wide : u"");
  std::free(wide);
  return app.GetSprite(1, *index);
}

int32_t CountUtf8Chars(const char* text) {
  int32_t n = 0;
  for (const char* p = text; *p; p = CKMStringU8::NextChar(p)) ++n;
  return n;
}

// The bytes of the first count characters.
int32_t Utf8PrefixBytes(const char* text, int32_t count) {
  const char* p = text;
  for (int32_t i = 0; i < count && *p; ++i) p = CKMStringU8::NextChar(p);
  return int32_t(p - text);
}

}  // namespace

int32_t ConfigFontEnumProc(const ConfigFontFace& font, ConfigFontEnumParam* param) {
  const char* face = font.faceName ? font.faceName : "";
  if (font.charset != plat::kGb2312Charset) return 1;
  // '@' names the vertical variant of a face; '$' faces are not for display text.
  if (face[0] == '@' || face[0] == '$') return 1;
  if ((font.pitchAndFamily & (kFontVector | kFontTrueType)) == 0) return 1;
  if (param->monospacedLanguage && (font.pitchAndFamily & kFontVariablePitch)) return 1;
  ConfigFontList& list = *param->list;
  const CKMString name(face);
  const int32_t at = int32_t(list.names.size());
  if (list.current == -1 && name == CKMString(param->currentFace)) list.current = at;
  if (list.defaultIndex == -1 && name == CKMString(list.defaultFace)) list.defaultIndex = at;
  list.names.push_back(name);
  return 1;
}

int32_t GetFontNameX(const char* face) {
  return 466 - int32_t(std::strlen(face) * 7) / 2;
}

TextPreviewStep TextPreviewAt(uint32_t e, int32_t n, int32_t s, int32_t w) {
  TextPreviewStep step;
  const int64_t reveal = int64_t(n) * s;
  if (int64_t(e) > int64_t(w) + reveal) {
    // The old text shows whole in the frame that changes the sample.
    step.shownChars = n;
    step.switchSample = true;
  } else if (s != 0 && int64_t(e) < reveal) {
    step.shownChars = int32_t(e / uint32_t(s));
  } else {
    step.shownChars = n;
  }
  return step;
}

void CQuillon::BuildFontList(const char* currentFace) {
  ConfigFontList& list = *configFonts;
  list.Empty();
  const CKMStringU8 first =
      FirstInstalledFont(currentLanguage ? currentLanguage->fontface : CKMStringU8(""));
  if (char* ansi = Recode(first.GetString() ? first.GetString() : "", kCodePageUtf8,
                          kCodePageAnsi)) {
    std::strncpy(list.defaultFace, ansi, sizeof list.defaultFace - 1);
    std::free(ansi);
  }
  ConfigFontEnumParam param;
  param.list = &list;
  param.currentFace = currentFace ? currentFace : "";
  param.monospacedLanguage = currentLanguage && currentLanguage->monospaced;
  // Every face is reported once per character set it supports.
  for (const plat::FontFamily& f : plat::font_catalog())
    for (int charset : f.charsets)
      ConfigFontEnumProc({f.name.c_str(), charset, PitchAndFamily(f)}, &param);
  if (!list.names.empty() && list.current == -1) {
    list.current = list.defaultIndex;
    if (list.current == -1) list.current = list.defaultIndex = 0;
  }
}

void CQuillon::UpdateTextPreview() {
  ConfigScreenState& cs = *configScreen;
  const bool voiced = cs.previewSample == 1;
  const int32_t s = voiced ? system.novelTextSpeed : system.textSpeed;
  const int32_t w = voiced ? system.novelAutoWait : system.autoWait;
  const char* text = cs.hints.Get(voiced ? "cfgSample2" : "cfgSample");
  if (!text) text = "";
  const int32_t n = CountUtf8Chars(text);
  const TextPreviewStep step = TextPreviewAt(GetTick() - cs.previewStart, n, s, w);
  if (step.switchSample) {
    cs.previewSample = 1 - cs.previewSample;
    cs.previewStart = GetTick();
  }
  const CKMStringU8 shown = CKMStringU8(text).Left(Utf8PrefixBytes(text, step.shownChars));
  // The sample window.
  int32_t layer = 1;
  if (ReallocateSprite(&cs.previewWindowSprite, &layer, 1) != -1) {
    const plat::Rect source{0, 177, 910, 306};
    SetImageSprite(1, cs.previewWindowSprite, kScreenChipSlot, 185, 501, &source);
    if (Sprite* sp = GetSprite(1, cs.previewWindowSprite))
      sp->alpha = sp->targetAlpha = system.windowOpacity * 256 / 100;
  }
  const char* shownText = shown.GetString() ? shown.GetString() : "";
  if (system.textShadow) {
    Colour(TextSprite(*this, &cs.previewShadowSprite, kPreviewFont, 202, 517, shownText,
                      kCodePageUtf8),
           kShadowRed, kShadowGreen, kShadowBlue, 255);
  } else {
    ReleaseSprite(&cs.previewShadowSprite, 1);
  }
  if (Sprite* sp = TextSprite(*this, &cs.previewTextSprite, kPreviewFont, 200, 515, shownText,
                              kCodePageUtf8)) {
    Colour(sp, 255, 255, 255, 255);
    // A text sprite's outline colour travels in its source: red left, blue top, green right.
    sp->blend = 1;
    sp->source = sp->targetSource = plat::Rect{kShadowRed, kShadowBlue, kShadowGreen, 0};
  }
}

void BuildConfigFontList(CQuillon& app) {
  const CKMString stored = app.fontMaker().StoredMessageFace();
  app.BuildFontList(stored.GetString());
  // A stored face that is not installed (as on the first start) leaves the list on the default
  // face: the messages and the preview take that face too, so that the field names the face
  // they are drawn in.
  const ConfigFontList& list = *app.configFonts;
  if (list.current < 0 || size_t(list.current) >= list.names.size()) return;
  const CKMString& face = list.names[size_t(list.current)];
  if (!(face == stored))
    app.fontMaker().SetMessageFace(face.GetString() ? face.GetString() : "", true);
}

void ShowConfigFontName(CQuillon& app) {
  ConfigFontList& list = *app.configFonts;
  ConfigScreenState& cs = *app.configScreen;
  if (list.current < 0 || size_t(list.current) >= list.names.size()) {
    app.ReleaseSprite(&cs.fontNameSprite, 1);
    return;
  }
  const char* face = list.names[size_t(list.current)].GetString();
  if (!face) face = "";
  Colour(TextSprite(app, &cs.fontNameSprite, kNameFont, GetFontNameX(face), 452, face,
                    kCodePageAnsi),
         0, 0, 0, 255);
}

void StartTextPreview(CQuillon& app) {
  app.configScreen->previewStart = app.GetTick();
  app.UpdateTextPreview();
}

void StepTextPreview(CQuillon& app) {
  app.UpdateTextPreview();
}

void FreeConfigTextPage(CQuillon& app) {
  ConfigScreenState& cs = *app.configScreen;
  app.ReleaseSprite(&cs.fontNameSprite, 1);
  app.ReleaseSprite(&cs.previewWindowSprite, 1);
  app.ReleaseSprite(&cs.previewTextSprite, 1);
  app.ReleaseSprite(&cs.previewShadowSprite, 1);
}

void ClickConfigFontArrow(CQuillon& app, int32_t id) {
  app.sound().PlaySystemSE(0);
  ConfigFontList& list = *app.configFonts;
  const int32_t count = int32_t(list.names.size());
  if (count < 2 || (id != 21 && id != 22)) return;
  if (id == 21) list.current = list.current <= 0 ? count - 1 : list.current - 1;
  else list.current = list.current >= count - 1 ? 0 : list.current + 1;
  ShowConfigFontName(app);
  app.fontMaker().SetMessageFace(list.names[size_t(list.current)].GetString(), true);
}
