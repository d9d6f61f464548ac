// Construction of the application object and its small shared services.
#include "app/quillon.h"

#include <cstring>

CQuillon::CQuillon() {
  // The sound service was made before the resource loaders, which fill its channels; now they
  // exist, it loads through them.
  soundService.SetLoaders(SoundLoaders{
      [&loaders = resourceLoaders](int32_t id) { return loaders.LoadBGM(id); },
      [&loaders = resourceLoaders](int32_t id) { return loaders.LoadSE(id); },
      [&loaders = resourceLoaders](int32_t id) { return loaders.LoadSystemSE(id); },
      [&loaders = resourceLoaders](int32_t character, int32_t voice, bool systemChannel) {
        return loaders.LoadCV(character, voice, systemChannel);
      },
      [&loaders = resourceLoaders](int32_t number) { return loaders.LoadBGCV(number); }});
  std::strcpy(m_appName, kTitleKey);
  std::strcpy(m_mutexName, kTitleKey);
  // The other parts of the program attach their services here as they are built. No frame
  // draws before the object is made.
  CImageCache& cache = imageCache.Edit(drawGate.Wait());
  cache.findPatchArchive = [this](CKMString& archive, const char* name) {
    return resourceTables.FindPatchArchive(archive, name);
  };
  cache.reportLoadFailure = [this](const char* name) {
    errors().ShowByKey("kgmLoadFailure", name);
  };
  services.findPictureCharacter = [this](const char* keyword) { return spChara->Find(keyword); };
  services.snapshotFrame = [this](const DrawIdle& idle) { SnapshotFrame(idle); };
  services.buildFonts = [this](const DrawIdle& idle) { return fontBuilder.Build(idle); };
  services.setCursor = [this](int index) { pointerShapes.Show(index); };
  services.playSystemVoice = [this](int event) { soundService.PlaySystemVoice(event); };
  buttons.Init();
  services.startDrawThread = [this](const DrawIdle& idle) {
    return frameComposer.StartDrawThread(idle);
  };
  services.pollInput = [this] { inputControl.Poll(); };
  services.testDevice = [this] { return d3d.Edit(WaitForDrawThread()).TestCooperativeLevel(); };
  services.changeScreenMode = [this](bool windowed, bool scaled, bool force) {
    return ChangeScreenMode(windowed, scaled, 0, force);
  };
  services.readerPlaying = [this] { return wmReader->IsRunning(); };
  // The quit question holds a playing movie where it is, and "No" lets it play on from there.
  services.pauseMovie = [this] { video.Pause(); };
  services.playMovie = [this] { video.Play(); };
  services.destroyMainWindow = [this] { mainWnd.DestroyWindow(); };
  services.minimiseMainWindow = [this] { mainWnd.ShowWindow(plat::SW_MINIMIZE); };
  services.cleanup = [this] { Cleanup(); };
}

// The draw thread reads most of the object: it ends before any member goes.
CQuillon::~CQuillon() {
  frameComposer.StopDrawThread();
  pointerShapes.Free();
}

namespace {

CQuillon* g_app = nullptr;

}  // namespace

CQuillon* GetApp() {
  return g_app;
}

void SetApp(CQuillon* app) {
  g_app = app;
}

DrawIdle CQuillon::WaitForDrawThread() const {
  return drawGate.Wait();
}
