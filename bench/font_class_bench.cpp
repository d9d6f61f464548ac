// Speed of a message page of text: four lines of Japanese at the message size with ruby-sized
// readings above some words, outline level 2, drawn character by character through the glyph font
// on the software device, with its glyphs already cached (every frame after the first) and with
// an empty cache (after a device reset); and the same page through the device font.
#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <string>

#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_font.h"
#include "media/graphics/dd9_font2.h"
#include "platform/window/window.h"

namespace {

const char kFace[] = "IPAGothic";

// 4 x 28 characters of message text and the readings above some of its words.
const char16_t* const kLines[4] = {
    u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当",
    u"がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いて",
    u"いた事だけは記憶している。吾輩はここで始めて人間というも",
    u"のを見た。しかもあとで聞くとそれは書生という獰悪な種族で",
};
struct Ruby {
  int line, column;
  const char16_t* text;
};
const Ruby kRuby[] = {{0, 0, u"わがはい"},  {0, 3, u"ねこ"},      {0, 9, u"な"},
                      {1, 12, u"うすぐら"}, {2, 24, u"にんげん"}, {3, 21, u"しょせい"},
                      {3, 25, u"どうあく"}};

struct Page {
  plat::WindowHandle window = nullptr;
  std::unique_ptr<CD3D9> d3d;
  FontHolder message, ruby;

  explicit Page(uint32_t useGlyphFont) {
    plat::set_backend(plat::Backend::headless);
    static bool registered = false;
    if (!registered) {
      plat::WindowClass wc;
      wc.name = "FontClassBench";
      wc.proc = plat::def_window_proc;
      plat::register_class(wc);
      registered = true;
    }
    plat::CreateStruct cs;
    cs.class_name = "FontClassBench";
    cs.style = plat::WS_POPUP;
    cs.cx = 1280;
    cs.cy = 720;
    window = plat::create_window(cs);
    d3d = std::make_unique<CD3D9>();
    d3d->SetWindow(window);
    d3d->SetMode(1280, 720, plat::gpu::kFormatX8R8G8B8);
    d3d->EnumerateAdapters();
    d3d->CreateDevice(0, true);
    message.m_useGlyphFont = ruby.m_useGlyphFont = useGlyphFont;
    message.Create(d3d.get(), kFace, 28, 1);
    ruby.Create(d3d.get(), kFace, 14, 1);
  }
  ~Page() {
    message.Destroy();
    ruby.Destroy();
    d3d.reset();
    plat::destroy_window(window);
  }
  bool ready() const { return message.m_fontObject && ruby.m_fontObject; }

  int Draw() {
    int width = 0;
    for (FontHolder* f : {&message, &ruby}) {
      f->SaveState();
      f->SetColor(0x00FFFFFF);
      f->SetEdgeColor(0x00201008);
      f->SetEdge(true, 2);
    }
    // Character by character, each word's reading just before it, as the message window does.
    const Ruby* next = kRuby;
    for (int line = 0; line < 4; ++line) {
      int x = 120;
      const int y = 540 + 40 * line;
      for (int column = 0; kLines[line][column]; ++column) {
        if (next != std::end(kRuby) && next->line == line && next->column == column) {
          width += ruby.DrawTextW(next->text, -1, x, y - 12);
          ++next;
        }
        width += message.DrawTextW(&kLines[line][column], 1, x, y);
        x += message.GetCharWidth(kLines[line][column]);
      }
    }
    message.RestoreState();
    ruby.RestoreState();
    return width;
  }
  void EmptyCaches() {
    message.m_fontObject->OnResetDevice();
    ruby.m_fontObject->OnResetDevice();
  }
};

void BM_GlyphFontPageWarm(benchmark::State& state) {
  Page page(1);
  if (!page.ready()) {
    state.SkipWithError("no font");
    return;
  }
  page.Draw();
  for (auto _ : state) benchmark::DoNotOptimize(page.Draw());
  int chars = 0;
  for (const char16_t* line : kLines) chars += int(std::char_traits<char16_t>::length(line));
  for (const Ruby& r : kRuby) chars += int(std::char_traits<char16_t>::length(r.text));
  state.counters["chars"] = chars;
}
BENCHMARK(BM_GlyphFontPageWarm)->Unit(benchmark::kMicrosecond);

void BM_GlyphFontPageCold(benchmark::State& state) {
  Page page(1);
  if (!page.ready()) {
    state.SkipWithError("no font");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    page.EmptyCaches();
    state.ResumeTiming();
    benchmark::DoNotOptimize(page.Draw());
  }
}
BENCHMARK(BM_GlyphFontPageCold)->Unit(benchmark::kMicrosecond);

void BM_DeviceFontPage(benchmark::State& state) {
  Page page(0);
  if (!page.ready()) {
    state.SkipWithError("no font");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(page.Draw());
}
BENCHMARK(BM_DeviceFontPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
