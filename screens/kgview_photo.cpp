// The character viewer's photo: the composed picture without the panel, with the watermark,
// captured and written where the player chooses, as PNG or JPEG by the chosen name.
#include <cstdio>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "foundation/format.h"
#include "platform/dialog/dialog.h"
#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "platform/shell/shell.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"
#include "screens/kgview.h"

namespace {

constexpr int kJpegQuality = 80;
constexpr char kCaptureFailure[] = "popScreenCaptureFailure";
constexpr char kWriteFailure[] = "kgvPhotoWriteFailure";

constexpr char kSaveTitle[] = "kgvPhotoSaveTitle";
constexpr char kFileType[] = "kgvPhotoFileType";
constexpr char kSaved[] = "kgvPhotoSaved";
constexpr char kSavedCaption[] = "kgvPhotoSavedCaption";

int32_t& SubState(CQuillon& app) { return app.game.subState[kStageKGView]; }

// Where the photo is offered: the documents folder, else the pictures folder, made when
// missing, else the save folder, which the game has made; empty when none of them is there.
std::string PhotoFolder(CQuillon& app) {
  if (std::string p = plat::known_folder_os_path(plat::KnownFolder::documents); !p.empty()) return p;
  for (plat::KnownFolder f : {plat::KnownFolder::pictures, plat::KnownFolder::documents})
    if (std::string p = plat::made_known_folder_os_path(f); !p.empty()) return p;
  const std::string save = plat::to_os_path(app.env.saveFolder.GetString());
  return plat::is_directory(app.env.saveFolder.GetString()) ? save : std::string();
}

std::string FormatMessage(const char* format, const char* argument) {
  char text[1024];
  const FormatArg args[] = {FormatArg(argument)};
  FormatArgList(text, sizeof text, format, args, 1);
  return text;
}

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
    app.errors().ShowByKey(kCaptureFailure);
    return;
  }
  const std::string folder = PhotoFolder(app);
  if (folder.empty()) {
    app.errors().Show(kKGViewNoDocumentsFolder);
    return;
  }
  // The dialog's own words are the game's language.
  plat::FileDialogRequest request;
  request.owner = app.mainWindow;
  request.save = true;
  request.title = plat::utf8_to_utf16(app.GetMessageText(kSaveTitle).GetString());
  request.filters = {{plat::utf8_to_utf16(app.GetMessageText(kFileType).GetString()), u"*.png"}};
  request.filter_index = 1;
  request.default_ext = u"png";
  request.overwrite_prompt = true;
  request.initial_name = plat::utf8_to_utf16(folder + "/" + KGViewPhotoFileName(plat::local_now()));
  const std::optional<std::string> path = plat::file_dialog(request);
  if (!path) return;
  if (!WritePhoto(app, idle, *path)) {
    app.errors().ShowByKey(kWriteFailure, path->c_str());
    return;
  }
  // Not the documents folder a player looks in first: the box tells where the photo went.
  if (folder != plat::known_folder_os_path(plat::KnownFolder::documents))
    plat::message_box_utf8(app.mainWindow,
                           FormatMessage(app.GetMessageText(kSaved).GetString(), path->c_str()),
                           app.GetMessageText(kSavedCaption).GetString(), plat::MB_OK);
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

void StartKGViewPhoto(CQuillon& app, KGViewState& v) {
  v.uiShown = 0;
  KGViewState::Handle& mark = v.sprites[KGViewState::kWatermarkSprite];
  int32_t layer = 1;
  if (app.ReallocateSprite(&mark.index, &layer, 1) != -1) {
    mark.layer = 1;
    app.SetImageSprite(1, mark.index, kKGViewWatermarkSlot, 0, 0, nullptr);
  } else {
    mark.layer = -1;
  }
  ShowKGViewHint(app, v, -1);
  RefreshKGViewPanel(app, v);
  PlaceKGViewCharacters(app, v);
  app.buttons.SetEnabled(false);
  v.photoTick = app.GetTick();
  SubState(app) = kKGViewPhoto;
}

void TakeKGViewPhoto(CQuillon& app, KGViewState& v) {
  // A click frame whose draw was skipped left the panel on screen: wait for a frame composed
  // since then to be drawn.
  if (int32_t(app.drawTick - v.photoTick) < 0) return;
  SavePhoto(app);
  FreeKGViewSprite(app, v, KGViewState::kWatermarkSprite);
  v.uiShown = 1;
  RefreshKGViewPanel(app, v);
  PlaceKGViewCharacters(app, v);
  app.buttons.SetEnabled(true);
  SubState(app) = kKGViewRunning;
}
