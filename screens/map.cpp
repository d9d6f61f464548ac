// The map screen, game stage 6, step by step: pictures and buttons of the map type, the pending
// automatic save, the running map with its focus keys, the way back from the popup, the answer
// to the destination's question and the leave for the scenario's next part.
#include "screens/map.h"

#include <memory>

#include "app/quillon.h"
#include "scenario/picture_lookahead.h"
#include "scenario/script.h"

namespace {

constexpr int kFocusPoints = 4;
constexpr plat::Point kFocusPoint[kFocusPoints] = {{100, 260}, {500, 50}, {800, 250}, {1250, 680}};

constexpr int32_t kLeaveFrames = 60;

ButtonDesc MapButton(int32_t id, plat::Rect hit, int32_t normalSlot, int32_t hoverSlot,
                     int32_t pressedSlot, plat::Rect normal, plat::Rect hover) {
  ButtonDesc d = ChipButtonDesc(id, hit, normalSlot, normal, hover);
  d.imageSlot[1] = hoverSlot;
  d.imageSlot[2] = pressedSlot;
  return d;
}

ButtonDesc Place(int32_t destination, plat::Rect hit, int32_t slot, plat::Rect normal,
                 plat::Rect hover) {
  return MapButton(kMapFirstPlaceButton + destination, hit, slot, slot, slot, normal, hover);
}

const ButtonDesc kMenu =
    MapButton(kMapMenuButton, {1197, 642, 1261, 706}, 8, 8, 8, {0, 0, 64, 64}, {0, 64, 64, 128});

const ButtonDesc kPlaces[3][kMapPlaceButtons] = {
    {
        Place(0, {611, 21, 896, 326}, 8, {64, 0, 349, 305}, {64, 305, 349, 610}),
        Place(1, {938, 54, 1271, 374}, 8, {349, 0, 682, 320}, {349, 320, 682, 640}),
        Place(2, {30, 138, 338, 438}, 8, {682, 0, 990, 300}, {682, 300, 990, 600}),
        Place(3, {364, 333, 754, 623}, 8, {0, 640, 390, 930}, {390, 640, 780, 930}),
        Place(4, {291, 12, 572, 315}, 14, {0, 0, 281, 303}, {0, 303, 281, 606}),
    },
    {
        Place(0, {336, 344, 753, 649}, 14, {281, 0, 698, 305}, {281, 305, 698, 610}),
        Place(1, {67, 7, 340, 324}, 14, {698, 0, 971, 317}, {698, 317, 971, 634}),
        Place(2, {979, 198, 1258, 572}, 14, {0, 610, 279, 984}, {279, 610, 558, 984}),
        // The one button whose hover look lies on another sheet than its normal look.
        MapButton(kMapFirstPlaceButton + 3, {625, 41, 917, 332}, 14, 13, 14, {558, 634, 850, 925},
                  {540, 600, 832, 891}),
        Place(4, {326, 0, 579, 318}, 13, {0, 0, 253, 318}, {0, 318, 253, 636}),
    },
    {
        Place(0, {611, 21, 896, 326}, 8, {64, 0, 349, 305}, {64, 305, 349, 610}),
        Place(1, {345, 19, 615, 324}, 13, {0, 636, 270, 941}, {270, 636, 540, 941}),
        Place(2, {853, 4, 1267, 304}, 13, {556, 0, 970, 300}, {556, 300, 970, 600}),
        Place(3, {364, 333, 754, 623}, 8, {0, 640, 390, 930}, {390, 640, 780, 930}),
        Place(4, {31, 159, 334, 462}, 13, {253, 0, 556, 303}, {253, 303, 556, 606}),
    },
};

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageMap];
}

constexpr char kMapPicture[] = "map.bmp";
struct MapSheet {
  const char* name;
  int32_t slot;
};
constexpr MapSheet kMapSheets[] = {
    {"map.kg", kScreenChipSlot}, {"map2.kg", kMapChip2Slot}, {"map3.kg", kMapChip3Slot}};

// The map picture, the chip sheets and the buttons of the used destinations.
void SetUpMap(CQuillon& app) {
  const MapParams& params = app.mapParams;
  app.loaders().LoadChipPicture(kMapPicture, nullptr);
  for (const MapSheet& sheet : kMapSheets)
    app.loaders().LoadImageSlot(sheet.name, sheet.slot, nullptr);
  // The destinations' pictures, now that the map's own are out of the loader.
  if (CScript* script = GetScript(app)) PrefetchPicturesAhead(app, *script, true);
  // A resting cut-in draws from the slot the second sheet now holds: it stays hidden until the
  // map has gone and its picture is back.
  app.SetCutInLayerVisible(false);
  app.buttons.Push("MAP2");
  app.AddButton(&kMenu);
  // Destinations 5..9 have no place of their own on any map.
  for (int32_t i = 0; i < kMapPlaceButtons; ++i)
    if (params.IsUsed(i)) app.AddButton(&MapPlaceButton(params.MapType(), i));
}

void EnterMap(CQuillon& app, MapScreenState& m) {
  m = MapScreenState();
  m.cutInLayer = app.layerFlags[kLayerCutIn] != 0;
  app.ShowMessageWindow(false);
  SetUpMap(app);
  app.buttons.SetEnabled(true);
  app.SetDrawPaused(false);
  SubState(app) = kMapAutoSave;
}

void AutoSaveIfAsked(CQuillon& app) {
  if (app.autoSaveRequest) {
    app.autoSaveRequest = 0;
    // The thumbnail is the map as the previous frame drew it.
    app.AutoSave();
  }
  SubState(app) = kMapRunning;
}

void MoveFocus(CQuillon& app, MapScreenState& m, int32_t step) {
  int32_t& focus = m.focus;
  focus += step;
  if (focus < 0) focus = kFocusPoints - 1;
  if (focus >= kFocusPoints) focus = 0;
  app.input().WarpPointer(kFocusPoint[focus].x, kFocusPoint[focus].y);
}

void RunMap(CQuillon& app, MapScreenState& m) {
  int32_t id = app.UpdateButtons();
  if (app.input().Pressed(kInputMenuKey) || app.input().Released(kInputRight)) id = kMapMenuButton;
  if (app.input().Pressed(kInputUpKey) || app.input().Pressed(kInputRightKey))
    MoveFocus(app, m, -1);
  if (app.input().Pressed(kInputDownKey) || app.input().Pressed(kInputLeftKey))
    MoveFocus(app, m, 1);

  if (id == kMapMenuButton) {
    app.SetDrawPaused(true);
    app.PushGameStage(kStagePopup);
    app.buttons.Pop();
    SubState(app) = kMapBackFromPopup;
    return;
  }
  if (id < kMapFirstPlaceButton || id >= kMapFirstPlaceButton + kMapPlaceButtons) return;
  const int32_t chosen = MapDestinationOf(app.mapParams, id);
  if (chosen < 0) return;
  m.chosen = chosen;
  app.OpenQuery(kQueryConfirm, kQuestionNone);
  SubState(app) = kMapAnswer;
}

void BackFromPopup(CQuillon& app) {
  app.buttons.SetEnabled(true);
  SetUpMap(app);
  SubState(app) = kMapRunning;
  app.SetDrawPaused(false);
  app.ShowMessageWindow(false);
}

void Answer(CQuillon& app, MapScreenState& m) {
  if (app.GetQueryResult() != 1) {
    SubState(app) = kMapRunning;
    return;
  }
  const MapParams& p = app.mapParams;
  const int32_t i = m.chosen;
  // A part that does not load has shown its own message; the scenario is entered anyway.
  if (app.services.loadScript) app.services.loadScript(p.Act(i), p.Scene(i), p.Part(i));
  app.saves().AdvanceReturnPoint();
  m.leaveFrame = app.tick + (app.system.screenEffects ? 0u : uint32_t(kLeaveFrames));
  SubState(app) = kMapLeaving;
}

void LeaveMap(CQuillon& app, MapScreenState& m) {
  const DrawIdle idle = app.WaitForDrawThread();
  app.buttons.Pop();
  app.SetDrawPaused(true);
  for (int32_t slot : {kScreenChipSlot, kMapChip2Slot, kMapChip3Slot})
    app.images.At(idle, size_t(slot)).Release();
  // The sheets shared their slots with what rests on the scene: the cut-in's picture and a
  // glowing character's mask.
  app.standing().ReloadRestingPictures();
  app.SetCutInLayerVisible(m.cutInLayer);
  SubState(app) = kMapEnter;
  app.SetGameStage(kStageScript);
}

}  // namespace

int32_t MapButtonSet(int32_t mapType) {
  return mapType >= 0 && mapType < 3 ? mapType : 0;
}

const ButtonDesc& MapMenuButton() {
  return kMenu;
}

const ButtonDesc& MapPlaceButton(int32_t mapType, int32_t destination) {
  const int32_t d = destination >= 0 && destination < kMapPlaceButtons ? destination : 0;
  return kPlaces[MapButtonSet(mapType)][d];
}

int32_t MapDestinationOf(const MapParams& params, int32_t id) {
  const int32_t place = id - (kMapFirstPlaceButton - 1);
  for (int32_t i = 0; i < kMapDestinationCount; ++i)
    if (params.IsUsed(i) && params.Part(i) / 10 == place) return i;
  return -1;
}

void MapStage::RunFrame() {
  CQuillon& app = m_app;
  MapScreenState& m = m_state;
  switch (SubState(app)) {
    case kMapEnter:
      EnterMap(app, m);
      return;
    case kMapAutoSave:
      AutoSaveIfAsked(app);
      return;
    case kMapRunning:
      RunMap(app, m);
      return;
    case kMapBackFromPopup:
      BackFromPopup(app);
      return;
    case kMapAnswer:
      Answer(app, m);
      return;
    case kMapLeaving:
      if (app.tick > m.leaveFrame) SubState(app) = kMapLeave;
      return;
    case kMapLeave:
      LeaveMap(app, m);
      return;
    default:
      return;
  }
}

MapStage& AttachMapScreen(CQuillon& app) {
  app.services.prefetchMapPictures = [&app] {
    app.loaders().PrefetchChipPicture(kMapPicture, nullptr);
    for (const MapSheet& sheet : kMapSheets) app.loaders().PrefetchImageSlot(sheet.name, nullptr);
  };
  return *app.stages().Register(kStageMap, std::make_unique<MapStage>(app));
}
