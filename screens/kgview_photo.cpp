// The character viewer's photo: the composed picture without the panel, with the watermark,
// captured and written where the player chooses, as PNG or JPEG by the chosen name.
#include <cstdio>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "platform/dialog/dialog.h"
#include "platform/image/image.h"
#include "platform/shell/shell.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"
#include "screens/kgview.h"

namespace {

constexpr int kJpegQuality = 80;
constexpr char kCaptureFailure[] = "popScreenCaptureFailure";
constexpr char kWriteFailure[] = "kgvPhotoWriteFailure";

int32_t& SubState(CQuillon& app) { return app.game.subState[kStageKGView]; }

bool WritePhoto(CQuillon& app, const DrawIdle& idle, const std::string& path) {
  std::vector<uint32_t> pixels;
  int32_t w = 0, h = 0;
  if (!app.images.At(idle, kCaptureSlot).ReadPixels(&pixels, &w, &h)) return false;
  const plat::PixelView view{pixels.data(), w, h, w};
  return KGViewPhotoIsPng(path) ? plat::save_png(path, view, false)
                                : plat::save_jpeg(path, view, kJpegQuality);
}

// Asks where the photo goes and writes it there; the boxes say what failed.
void SavePhoto(CQuillon& app) {
  // The file dialog runs on the game thread, so no frame starts before the photo is read.
  const DrawIdle idle = app.WaitForDrawThread();
  if (!app.SnapshotScreen()) {
    // Slot 57 may still hold an older picture: nothing is offered for saving.
    app.ShowSystemErrorByKey(kCaptureFailure);
    return;
  }
  const std::string documents = plat::known_folder_os_path(plat::KnownFolder::documents);
  if (documents.empty()) {
    app.ShowSystemError(kKGViewNoDocumentsFolder);
    return;
  }
  plat::FileDialogRequest request;
  request.owner = app.mainWindow;
  request.save = true;
  request.title = u"名前を付けて保存";
  request.filters = {{u"画像ファイル", u"*.png"}};
  request.filter_index = 1;
  request.default_ext = u"png";
  request.overwrite_prompt = true;
  request.initial_name =
      plat::utf8_to_utf16(documents + "/" + KGViewPhotoFileName(plat::local_now()));
  const std::optional<std::string> path = plat::file_dialog(request);
  if (!path) return;
  if (!WritePhoto(app, idle, *path)) app.ShowSystemErrorByKey(kWriteFailure, path->c_str());
}

}  // namespace

std::string KGViewPhotoFileName(const plat::LocalTime& t) {
  char name[128];
  std::snprintf(name, sizeof name, "ヴェロミラプラス_(%04d%02d%02d)_(%02d%02d%02d).png", int(t.year),
                int(t.month), int(t.day), int(t.hour), int(t.minute), int(t.second));
  return name;
}

bool KGViewPhotoIsPng(std::string_view path) {
  constexpr std::string_view kPng = ".png";
  return path.size() >= kPng.size() &&
         plat::ascii_equal_nocase(path.substr(path.size() - kPng.size()), kPng);
}

void StartKGViewPhoto(CQuillon& app) {
  KGViewState& v = *app.kgView;
  v.uiShown = 0;
  KGViewState::Handle& mark = v.sprites[KGViewState::kWatermarkSprite];
  int32_t layer = 1;
  if (app.ReallocateSprite(&mark.index, &layer, 1) != -1) {
    mark.layer = 1;
    app.SetImageSprite(1, mark.index, kKGViewWatermarkSlot, 0, 0, nullptr);
  } else {
    mark.layer = -1;
  }
  ShowKGViewHint(app, -1);
  RefreshKGViewPanel(app);
  PlaceKGViewCharacters(app);
  app.buttons.SetEnabled(false);
  v.photoTick = app.GetTick();
  SubState(app) = kKGViewPhoto;
}

void TakeKGViewPhoto(CQuillon& app) {
  KGViewState& v = *app.kgView;
  // A click frame whose draw was skipped left the panel on screen: wait for a frame composed
  // since then to be drawn.
  if (int32_t(app.drawTick - v.photoTick) < 0) return;
  SavePhoto(app);
  FreeKGViewSprite(app, KGViewState::kWatermarkSprite);
  v.uiShown = 1;
  RefreshKGViewPanel(app);
  PlaceKGViewCharacters(app);
  app.buttons.SetEnabled(true);
  SubState(app) = kKGViewRunning;
}
