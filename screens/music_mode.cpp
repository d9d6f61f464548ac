// The music mode, stage 18, step by step: the songs' buttons and transport, playing songs once
// through the BGM channel with a clock of its own (a song's end is seen by that clock), the
// volume knob, the extra pictures, and the ways out that put the music and its volume back.
#include "screens/music_mode.h"

#include <memory>

#include <algorithm>
#include <vector>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "app/sound_policy.h"
#include "platform/time/time.h"
#include "screens/extras_kit.h"

namespace {

constexpr int32_t kClickSound = 0;

// A song that reports not playing this soon after its start is still starting.
constexpr uint32_t kSongEndGraceMs = 1000;

// Returned by reference, so the functions below both read and set the step. RunFrame switches on
// it once a frame, so a new value takes effect with the next frame, while the rest of the function
// that set it still runs.
int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageMusic];
}

// `hit` is the place on the screen, while `normal` and `hover` are the cells of the chip sheet
// drawn there, so moving a button on the screen leaves its two cells alone.
struct Desc {
  int32_t id;
  plat::Rect hit, normal, hover;
};
constexpr Desc kButtons[] = {
    {kSongClose, {1206, 656, 1253, 704}, {112, 841, 159, 889}, {112, 889, 159, 937}},
    {kSongQuit, {1146, 656, 1193, 704}, {18, 841, 65, 889}, {18, 889, 65, 937}},
    {kSongPrevious, {267, 559, 344, 607}, {439, 672, 516, 720}, {439, 720, 516, 768}},
    {kSongPlay, {351, 559, 428, 607}, {516, 672, 593, 720}, {516, 720, 593, 768}},
    {kSongPause, {435, 559, 512, 607}, {593, 672, 670, 720}, {593, 720, 670, 768}},
    {kSongNext, {519, 559, 596, 607}, {670, 672, 747, 720}, {670, 720, 747, 768}},
    {kSongStop, {603, 559, 680, 607}, {747, 672, 824, 720}, {747, 720, 824, 768}},
    {kSongGalleryTab, {346, 17, 448, 65}, {133, 672, 235, 720}, {133, 720, 235, 768}},
    {kSongReminiscenceTab, {482, 17, 584, 65}, {235, 672, 337, 720}, {235, 720, 337, 768}},
    {kSongExtra3, {1151, 17, 1253, 65}, {337, 672, 439, 720}, {337, 720, 439, 768}},
};
// Kept out of kButtons because EnterMusic adds these two only when kFlagExtraPictures is set.
constexpr Desc kExtraButtons[] = {
    {kSongExtra5, {909, 16, 1022, 70}, {189, 876, 302, 930}, {189, 930, 302, 984}},
    {kSongExtra4, {1030, 16, 1143, 70}, {302, 876, 415, 930}, {302, 930, 415, 984}},
};
constexpr Desc kContinuousOff = {kSongContinuous, {687, 559, 764, 607}, {824, 672, 901, 720},
                                 {824, 720, 901, 768}};
// Has the id, place and hover cell of kContinuousOff and differs in the normal cell only, so the
// state shows while the pointer is elsewhere.
constexpr Desc kContinuousOn = {kSongContinuous, {687, 559, 764, 607}, {824, 768, 901, 816},
                                {824, 720, 901, 768}};

constexpr plat::Rect kSelectedFrameSource{0, 768, 133, 816};
constexpr plat::Rect kLitPlaySource{516, 768, 593, 816};
constexpr plat::Rect kLitPauseSource{593, 768, 670, 816};
constexpr plat::Point kLitPlayPlace{351, 559}, kLitPausePlace{435, 559};
constexpr plat::Rect kCreditSources[4] = {
    {133, 768, 279, 789}, {133, 789, 279, 810}, {133, 810, 279, 831}, {279, 768, 425, 789}};
constexpr plat::Point kCreditPlaces[3] = {{395, 683}, {595, 683}, {796, 683}};
constexpr plat::Point kTitlePlace{395, 654};
constexpr int32_t kTimeDigitX[4] = {882, 894, 914, 926}, kTimeDigitY = 657;
constexpr int32_t kKnobY = 570;
constexpr int32_t kSliderLeft = 823, kSliderRight = 974, kSliderTop = 570, kSliderBottom = 594;

// Eight places a row, 155 pixels apart across and 62 down. Song 10 is column 2 of row 1, which
// gives {341, 167, 474, 215}; its focus point {408, 191} in kSongFocusPoints is the middle of
// that, so both have to move together.
plat::Rect SongHit(int32_t s) {
  const int32_t c = s % 8, r = s / 8;
  const int32_t left = 31 + 155 * c, top = 105 + 62 * r;
  return plat::Rect{left, top, left + 133, top + 48};
}
// The sheet has seven songs a row, unlike the eight on the screen. Each row is 96 high: the normal
// picture in the upper 48 pixels and the hover picture in the lower 48. Song 10 is column 3 of row
// 1, which gives {399, 96, 532, 144}.
plat::Rect SongSource(int32_t s) {
  const int32_t left = 133 * (s % 7), top = 96 * (s / 7);
  return plat::Rect{left, top, left + 133, top + 48};
}

void AddDesc(CQuillon& app, const Desc& d) {
  const ButtonDesc b = ChipButtonDesc(d.id, d.hit, kScreenChipSlot, d.normal, d.hover);
  app.AddButton(&b);
}

void AddSongButton(CQuillon& app, int32_t s) {
  const plat::Rect normal = SongSource(s);
  const plat::Rect hover{normal.left, normal.top + 48, normal.right, normal.bottom + 48};
  const ButtonDesc b = ChipButtonDesc(kSongFirst + s, SongHit(s), kScreenChipSlot, normal, hover);
  app.AddButton(&b);
}

// An id that is not in kButtons gives the first entry, the close button, so callers must pass an
// id from that table. The continuous button and the two further extras are not in it.
const Desc& FindDesc(int32_t id) {
  for (const Desc& d : kButtons)
    if (d.id == id) return d;
  return kButtons[0];
}

// Adds the button unless the context has it already.
void EnsureButton(CQuillon& app, int32_t id) {
  // A lookup that finds nothing is recognised by the id -1. Without this test, showing the same
  // transport state twice would add the button a second time.
  if (app.buttons.Find(id)->id == -1) AddDesc(app, FindDesc(id));
}

// --- the songs the game has

// A song is a place of the grid whose BGM the music table names. A game with fewer songs than
// places leaves the others empty: they are neither shown nor chosen, by a click, the previous
// and next buttons, continuous play or the keyboard. A game whose table names none keeps every
// place, as one with all of them does.
bool SongPresent(const CQuillon& app, int32_t s) {
  // The cast to size_t turns a negative id into a huge one, so one comparison rejects ids below
  // and above the table.
  auto named = [&app](int32_t song) {
    const int32_t id = SongTable(song).bgmId;
    return size_t(id) < kBgmTableSize && !app.tables().Tables().bgm[id].name.IsEmpty();
  };
  if (named(s)) return true;
  // Reached when s has no name: one named song elsewhere means the table is in use and s is an
  // empty place.
  for (int32_t song = 0; song < kSongCount; ++song)
    if (named(song)) return false;
  return true;
}

// The present song `step` places on from s (1 next, -1 previous), wrapping; s itself when it
// is the only one.
int32_t StepSong(const CQuillon& app, int32_t s, int32_t step) {
  int32_t t = s;
  for (int32_t i = 0; i < kSongCount; ++i) {
    // Adding kSongCount first keeps the left side of the remainder from going negative: from song
    // 0 a step of -1 gives 25 % 26 = 25. With a step of 1 or -1, the 26 rounds visit each place
    // once and end on s itself.
    t = (t + kSongCount + step) % kSongCount;
    if (SongPresent(app, t)) return t;
  }
  return s;
}

// The keyboard's focus points: the tabs and the first extra, the present songs, the transport
// and the function buttons.
std::vector<plat::Point> FocusPoints(const CQuillon& app) {
  constexpr int32_t kFirstSongPoint = 3;
  std::vector<plat::Point> points;
  for (int32_t i = 0; i < kSongFocusCount; ++i) {
    // The first three points are no songs, so point 3 is song 0 and point 28 is song 25. The
    // points left out close the gap, so an index into the result need not be an index into
    // kSongFocusPoints.
    const int32_t song = i - kFirstSongPoint;
    if (song < 0 || song >= kSongCount || SongPresent(app, song))
      points.push_back(kSongFocusPoints[i]);
  }
  return points;
}

// --- sprites of the holders

int32_t HolderSprite(CQuillon& app, MusicModeState& m, int holder, int32_t layer) {
  // The holder's sprite and layer fields are passed by address, and FreeHolder later frees what
  // they name. The result can be -1, which callers must test before setting an image.
  return app.HoldSprite(&m.sprite[holder], &m.layer[holder], layer);
}

void ShowChip(CQuillon& app, MusicModeState& m, int holder, int32_t x, int32_t y,
              const plat::Rect& source, int32_t slot = kScreenChipSlot, int32_t layer = 0) {
  const int32_t index = HolderSprite(app, m, holder, layer);
  if (index != -1) app.SetImageSprite(layer, index, slot, x, y, &source);
}

void FreeHolder(CQuillon& app, MusicModeState& m, int holder) {
  // An empty holder is left alone and a freed one is set back to -1, so freeing twice does
  // nothing. ShowTransport and LeaveMusic rely on this, as they free holders without knowing
  // whether these are in use.
  if (m.sprite[holder] == -1) return;
  app.FreeSprite(m.sprite[holder], m.layer[holder]);
  m.sprite[holder] = m.layer[holder] = -1;
}

void FreeHolders(CQuillon& app, MusicModeState& m) {
  for (int i = 0; i < MusicModeState::kHolders; ++i) FreeHolder(app, m, i);
}

// --- the screen's pictures and buttons

// The song buttons again, all but the selected song's, which is not clickable.
void MarkSelectedSong(CQuillon& app, MusicModeState& m) {
  // Every song button goes first, so the song selected before gets its button back and the new one
  // loses its own, with no need to remember the old choice.
  for (int32_t s = 0; s < kSongCount; ++s) app.buttons.Remove(kSongFirst + s);
  for (int32_t s = 0; s < kSongCount; ++s)
    if (s != m.selected && SongPresent(app, s)) AddSongButton(app, s);
}

// The selected song's picture with its frame at its button's place.
void ShowSelectedSong(CQuillon& app, MusicModeState& m) {
  const int32_t s = m.selected;
  const plat::Rect hit = SongHit(s);
  ShowChip(app, m, MusicModeState::kSelectedPicture, hit.left, hit.top, SongSource(s));
  ShowChip(app, m, MusicModeState::kSelectedFrame, hit.left, hit.top, kSelectedFrameSource);
}

// The title strip and credit labels of the song (-1 or any other value: the selected one).
void ShowSongInfo(CQuillon& app, MusicModeState& m, int32_t song) {
  if (song < 0 || song >= kSongCount) song = m.selected;
  // The row's numbers are used as they are: titleIndex picks a strip 23 pixels high, so row 25 is
  // cut from y 575 to 598, and each credit must be 0 to 3, an index into kCreditSources.
  const SongRow row = SongTable(song);
  const int32_t t = row.titleIndex;
  ShowChip(app, m, MusicModeState::kTitle, kTitlePlace.x, kTitlePlace.y,
           plat::Rect{0, 23 * t, 323, 23 * t + 23}, kMusicTitleSlot);
  for (int i = 0; i < 3; ++i)
    ShowChip(app, m, MusicModeState::kFirstCredit + i, kCreditPlaces[i].x, kCreditPlaces[i].y,
             kCreditSources[row.credit[i]]);
}

// 0 playing (play lit), 1 paused (pause lit), 2 stopped.
void ShowTransport(CQuillon& app, MusicModeState& m, int32_t state) {
  // A lit button is a picture in the button's place, and not clickable.
  if (state == kTransportPlaying) {
    app.buttons.Remove(kSongPlay);
    EnsureButton(app, kSongPause);
    ShowChip(app, m, MusicModeState::kLitPlay, kLitPlayPlace.x, kLitPlayPlace.y, kLitPlaySource);
    FreeHolder(app, m, MusicModeState::kLitPause);
  } else if (state == kTransportPaused) {
    app.buttons.Remove(kSongPause);
    EnsureButton(app, kSongPlay);
    ShowChip(app, m, MusicModeState::kLitPause, kLitPausePlace.x, kLitPausePlace.y,
             kLitPauseSource);
    FreeHolder(app, m, MusicModeState::kLitPlay);
  } else {
    // When stopped neither button is lit, so both must be clickable again, whichever of them the
    // last state had removed.
    EnsureButton(app, kSongPlay);
    EnsureButton(app, kSongPause);
    FreeHolder(app, m, MusicModeState::kLitPlay);
    FreeHolder(app, m, MusicModeState::kLitPause);
  }
}

void ShowContinuousButton(CQuillon& app, MusicModeState& m) {
  // A button's pictures are fixed when it is added, so the change of state is shown by removing it
  // and adding the other description under the same id.
  app.buttons.Remove(kSongContinuous);
  AddDesc(app, m.continuous ? kContinuousOn : kContinuousOff);
}

void ShowTime(CQuillon& app, MusicModeState& m, int64_t seconds) {
  // The digit cells are 12 wide and 17 high, and value 10 is the blank cell at x 120. 65 seconds
  // give {10, 1, 0, 5}.
  const std::array<int32_t, 4> digits = SongTimeDigits(seconds);
  for (int i = 0; i < 4; ++i)
    ShowChip(app, m, MusicModeState::kFirstTimeDigit + i, kTimeDigitX[i], kTimeDigitY,
             plat::Rect{12 * digits[i], 816, 12 * digits[i] + 12, 833});
}

void ShowVolumeKnob(CQuillon& app, MusicModeState& m, bool held) {
  // The held picture lies right below the free one in the sheet. The knob's place comes from the
  // volume and not from the pointer: volume 50 puts it at 814 + 76 = 890.
  const plat::Rect source = held ? plat::Rect{0, 866, 18, 891} : plat::Rect{0, 841, 18, 866};
  ShowChip(app, m, MusicModeState::kKnob, SongKnobX(m.volume), kKnobY, source);
}

void ShowVolumeDigits(CQuillon& app, MusicModeState& m) {
  const std::array<int32_t, 3> digits = SongVolumeDigits(m.volume);
  for (int i = 0; i < 3; ++i)
    ShowChip(app, m, MusicModeState::kFirstVolumeDigit + i, kSongVolumeDigitX[i], kSongVolumeDigitY,
             SongVolumeDigitSource(digits[i]));
}

// --- play control

uint32_t Now() { return plat::tick_count_ms(); }

CDSBObj* BgmObject(CQuillon& app) {
  // Null when the channel has no active sound; the callers test for that.
  return app.sound().bgm().active;
}

void Rewind(CQuillon& app) {
  if (CDSBObj* o = BgmObject(app)) o->Rewind(0);
}

// The seconds the time shows: frozen while paused, running while playing, 0 otherwise.
int64_t PlayedSeconds(const MusicModeState& m) {
  if (m.playing == -1) return 0;
  // While paused, playedTime already holds the whole time, because Pause has added the last
  // stretch to it.
  if (m.paused) return m.playedTime / 1000;
  // The difference is taken in unsigned 32 bits before it is widened, so it stays right when the
  // millisecond clock wraps: a start at 4294967000 and a clock of 704 give 1000.
  return (int64_t(m.playedTime) + int64_t(Now() - m.startTime)) / 1000;
}

// A song starts at the stored volume; the slider's, which may differ, is put on it at once.
void PlaySong(CQuillon& app, MusicModeState& m, int32_t song) {
  app.sound().PlayBGMOnce(SongTable(song).bgmId);
  app.sound().SetBGMVolume(uint32_t(m.volume));
}

void Play(CQuillon& app, MusicModeState& m) {
  // Leaves before any state changes, so with the music switched off the transport stays as it was
  // and no clock runs.
  if (app.system.bgmOff) return;
  // Paused means the same sound goes on and playedTime is kept. Otherwise the selected song starts
  // from its beginning, even if it is playing now, which the page key can ask for.
  if (m.paused) {
    if (CDSBObj* o = BgmObject(app)) o->Play();
  } else {
    PlaySong(app, m, m.selected);
    m.playedTime = 0;
  }
  m.playing = m.selected;
  m.paused = false;
  // Each start or resume opens a new stretch of the clock; what was played before it stays in
  // playedTime.
  m.startTime = Now();
  ShowTransport(app, m, kTransportPlaying);
}

void Pause(CQuillon& app, MusicModeState& m) {
  // Without this test a second pause would add the time since startTime again and count the same
  // stretch twice.
  if (m.playing == -1 || m.paused) return;
  // There is no Rewind here, unlike for the stop button, because Play resumes this same sound.
  app.sound().StopBGM();
  m.paused = true;
  ShowTransport(app, m, kTransportPaused);
  // Adds the stretch since the last start or resume: 3000 ms from before and 2000 ms now make
  // 5000, shown as five seconds until play is resumed.
  m.playedTime += Now() - m.startTime;
}

// Another song chosen: what played stops, and the choice waits for play.
void Choose(CQuillon& app, MusicModeState& m, int32_t song) {
  m.selected = song;
  app.sound().StopBGM();
  Rewind(app);
  // Must be cleared, or the next Play would resume the old sound instead of starting the song now
  // selected.
  m.paused = false;
  m.playing = -1;
  ShowTransport(app, m, kTransportStopped);
  SubState(app) = kSongSelect;
}

void ShowExtraPicture(CQuillon& app, MusicModeState& m, int32_t id) {
  const char* name = id == kSongExtra3 ? "songchip3.kg" : id == kSongExtra5 ? "songchip5.kg"
                                                                            : "songchip4.kg";
  // The song is not touched, so it plays on behind the picture. The three pictures share one slot,
  // so each one opened replaces the last.
  app.loaders().LoadImageSlot(name, kMusicExtraSlot, nullptr);
  const int32_t index = HolderSprite(app, m, MusicModeState::kExtraPicture, 1);
  if (index != -1) {
    const plat::Rect screen{0, 0, 1280, 720};
    app.SetImageSprite(1, index, kMusicExtraSlot, 0, 0, id == kSongExtra3 ? &screen : nullptr);
  }
  app.buttons.SetTextOrder(1);
  SubState(app) = kSongExtraPicture;
}

// The end of a song by the clock, and the knob taken: what a frame without an action does.
void Idle(CQuillon& app, MusicModeState& m) {
  CDSBObj* o = BgmObject(app);
  // No sound object counts as not playing. A paused song must be excluded, as it is silent without
  // being over, and so must one just started, until kSongEndGraceMs has passed.
  if ((!o || !o->IsPlaying()) && m.playing != -1 && !m.paused &&
      Now() - m.startTime > kSongEndGraceMs) {
    if (!m.continuous) {
      m.playing = -1;
      m.paused = false;
      ShowTransport(app, m, kTransportStopped);
      SubState(app) = kSongStopped;
    } else {
      app.sound().StopBGM();
      Rewind(app);
      // m.playing is not set to -1 here and the transport stays lit as playing, since
      // ContinueWithNext starts the next song in the following frame.
      m.paused = false;
      SubState(app) = kSongContinue;
    }
    return;
  }
  // The knob is taken by a button or touch held inside the zone, edges included, so a pointer that
  // was pressed elsewhere and moved in takes it too.
  if (app.input().Held(kInputLeft | kInputTouch) && app.input().CursorX() >= kSliderLeft &&
      app.input().CursorX() <= kSliderRight && app.input().CursorY() >= kSliderTop &&
      app.input().CursorY() <= kSliderBottom) {
    m.dragging = true;
    ShowVolumeKnob(app, m, true);
    SubState(app) = kSongDrag;
  }
}

void FollowPointer(CQuillon& app, MusicModeState& m) {
  // Runs each frame of kSongRun, so the selected song's title comes back by itself once the
  // pointer leaves the song buttons.
  const int32_t hover = app.buttons.GetHoverId();
  if (hover >= kSongFirst && hover < kSongFirst + kSongCount) {
    // A preview of the pointed song's title while nothing sounds.
    CDSBObj* o = BgmObject(app);
    if (!(o && o->IsPlaying()) && !m.paused) ShowSongInfo(app, m, hover - kSongFirst);
  } else {
    ShowSongInfo(app, m, -1);
  }
}

// --- sub-states

void EnterMusic(CQuillon& app, MusicModeState& m) {
  // The holders are only marked empty, not freed: LeaveMusic has already freed the sprites of the
  // last visit.
  for (int i = 0; i < MusicModeState::kHolders; ++i) m.sprite[i] = m.layer[i] = -1;
  m.selected = SongPresent(app, 0) ? 0 : StepSong(app, 0, 1);
  m.playing = -1;
  m.paused = m.continuous = m.dragging = false;
  m.startTime = m.playedTime = 0;
  m.focus = -1;
  m.leaveTarget = 0;
  // `volume` follows the slider from here on, while volumeAtEntry stays untouched for LeaveMusic
  // to put back.
  m.volume = m.volumeAtEntry = app.system.bgmVolume;
  // Drawing stays paused while the buttons and images are set up, until ShowMusic in a later frame
  // has placed the pictures.
  app.SetDrawPaused(true);
  app.sound().StopBGM();
  app.UpdateThumbButtons();
  // LeaveMusic pops this context again, so each entry needs exactly one leave.
  app.buttons.Push("SONG");
  for (const Desc& d : kButtons) AddDesc(app, d);
  MarkSelectedSong(app, m);
  AddDesc(app, kContinuousOff);
  if (app.persistent.globalFlags[kFlagExtraPictures] == 1)
    for (const Desc& d : kExtraButtons) AddDesc(app, d);
  app.buttons.SetEnabled(true);
  app.loaders().LoadImageSlot("song.kg", kMusicBackgroundSlot, nullptr);
  app.loaders().LoadImageSlot("songchip.kg", kScreenChipSlot, nullptr);
  app.loaders().LoadImageSlot("songchip2.kg", kMusicTitleSlot, nullptr);
  CallService(app.services.playSystemVoice, kSystemVoiceMusicMode);
  SubState(app) = kSongShow;
}

void ShowMusic(CQuillon& app, MusicModeState& m) {
  ShowChip(app, m, MusicModeState::kBackground, 0, 0, plat::Rect{0, 0, 1280, 720},
           kMusicBackgroundSlot);
  ShowSelectedSong(app, m);
  ShowSongInfo(app, m, -1);
  ShowTransport(app, m, kTransportStopped);
  ShowVolumeKnob(app, m, false);
  ShowVolumeDigits(app, m);
  // Comes after all the pictures are placed, so a half-built screen is not drawn.
  app.SetDrawPaused(false);
  SubState(app) = kSongRun;
}

void RunMusic(CQuillon& app, MusicModeState& m) {
  int32_t id = app.UpdateButtons();
  SongInput in;
  // Edges, not levels: a key held down acts in the first frame only, and a button let go shows in
  // `released` for one frame.
  in.pressed = app.input().Bits() & ~app.input().PreviousBits();
  in.released = app.input().PreviousBits() & ~app.input().Bits();
  const int32_t hover = app.buttons.GetHoverId();
  // This is a range test over ids 4 to 9, so the transport ids in SongButton must stay
  // consecutive.
  in.overTransport = hover >= kSongPlay && hover <= kSongContinuous;
  in.idle = m.paused || m.playing == -1;
  id = OverrideSongInput(id, in);
  // Built anew each frame, and its size is passed along, since the number of points depends on the
  // songs present.
  const std::vector<plat::Point> points = FocusPoints(app);
  const auto pointCount = int32_t(points.size());
  MoveExtrasFocus(app, m.focus, pointCount, points.data(), pointCount);
  switch (id) {
    case kSongClose:
      m.leaveTarget = 0;
      SubState(app) = kSongLeave;
      break;
    case kSongQuit:
      app.sound().PlaySystemSE(kClickSound);
      // The sub-state is left alone, so the music mode goes on running if the program does not
      // end.
      app.RequestQuit(false);
      break;
    case kSongPlay:
      Play(app, m);
      break;
    case kSongPause:
      Pause(app, m);
      break;
    case kSongStop:
      app.sound().StopBGM();
      Rewind(app);
      m.playing = -1;
      m.paused = false;
      m.playedTime = 0;
      ShowTransport(app, m, kTransportStopped);
      SubState(app) = kSongStopped;
      break;
    case kSongPrevious:
      Choose(app, m, StepSong(app, m.selected, -1));
      break;
    case kSongNext:
      Choose(app, m, StepSong(app, m.selected, 1));
      break;
    case kSongContinuous:
      m.continuous = !m.continuous;
      ShowContinuousButton(app, m);
      break;
    case kSongReminiscenceTab:
      m.leaveTarget = 21;
      SubState(app) = kSongLeave;
      break;
    case kSongGalleryTab:
      m.leaveTarget = 20;
      SubState(app) = kSongLeave;
      break;
    case kSongExtra3:
    case kSongExtra5:
    case kSongExtra4:
      ShowExtraPicture(app, m, id);
      break;
    default:
      // Ids 16 to 41 are the songs. Whatever is left, including no button at all, is a frame
      // without an action, the only place where a song's end and the knob are looked at.
      if (id >= kSongFirst && id < kSongFirst + kSongCount) Choose(app, m, id - kSongFirst);
      else Idle(app, m);
      break;
  }
  // Both calls come after the action, so title and time already show its result in the same frame.
  FollowPointer(app, m);
  ShowTime(app, m, PlayedSeconds(m));
}

void ShowChoice(CQuillon& app, MusicModeState& m) {
  ShowSelectedSong(app, m);
  ShowSongInfo(app, m, -1);
  // The buttons are rebuilt last from m.selected, which by now must name the new song.
  MarkSelectedSong(app, m);
}

void ContinueWithNext(CQuillon& app, MusicModeState& m) {
  // Unlike Choose, this starts the song at once. If no other song is present, StepSong gives the
  // same one back and it repeats.
  m.selected = StepSong(app, m.selected, 1);
  PlaySong(app, m, m.selected);
  m.playedTime = 0;
  m.startTime = Now();
  m.paused = false;
  SubState(app) = kSongRun;
  ShowChoice(app, m);
}

void Drag(CQuillon& app, MusicModeState& m) {
  ShowTime(app, m, PlayedSeconds(m));
  // The drag ends when button and touch are let go, wherever the pointer is then; leaving the zone
  // does not end it.
  if (!app.input().Held(kInputLeft | kInputTouch)) {
    ShowVolumeKnob(app, m, false);
    ShowVolumeDigits(app, m);
    m.dragging = false;
    SubState(app) = kSongRun;
    return;
  }
  // The slider acts inside this screen only: the stored volume stays as it was, so that no way
  // out of the program from here (the quit button, the window closed) keeps the dragged one.
  m.volume = SongVolumeAt(app.input().CursorX());
  app.sound().SetBGMVolume(uint32_t(m.volume));
  ShowVolumeKnob(app, m, true);
  ShowVolumeDigits(app, m);
}

void WatchExtraPicture(CQuillon& app, MusicModeState& m) {
  ShowTime(app, m, PlayedSeconds(m));
  // Right button and cancel close only the picture here. RunMusic, which would take them for the
  // close button and leave the screen, does not run in this frame.
  if (app.input().Released(kInputLeft | kInputRight | kInputTouch) ||
      app.input().Pressed(kInputPageKey | kInputCancel)) {
    FreeHolder(app, m, MusicModeState::kExtraPicture);
    app.buttons.SetTextOrder(0);
    SubState(app) = kSongRun;
  }
}

void LeaveMusic(CQuillon& app, MusicModeState& m) {
  // The images are reached only with this token, so the wait has to come before the releases
  // below; it keeps the drawing thread from using a picture while it is released.
  const DrawIdle idle = app.WaitForDrawThread();
  app.SetDrawPaused(true);
  // The sprites go before the images they show.
  FreeHolders(app, m);
  // The gallery's tabs may have left pictures in these slots.
  for (int32_t slot = kKGViewCharacterSlot; slot < kKGViewCharacterSlot + 4; ++slot)
    app.images.At(idle, size_t(slot)).Release();
  app.sound().StopBGM();
  // Undoes the slider for the channel itself; Drag changed only that and m.volume.
  app.sound().SetBGMVolume(uint32_t(m.volumeAtEntry));
  for (int32_t slot : {kScreenChipSlot, kMusicTitleSlot, kMusicExtraSlot, kMusicBackgroundSlot,
                       kGalleryThumbSlot, kKGViewWatermarkSlot})
    app.images.At(idle, size_t(slot)).Release();
  app.buttons.Pop();
  // Set before the stage changes, so that the next visit begins with EnterMusic, which resets the
  // state.
  SubState(app) = kSongEnter;
  // Target 0 drops this stage and uncovers the one below; a tab instead puts its stage in this
  // one's place.
  if (m.leaveTarget == 0) app.PopGameStage();
  else app.SetGameStage(m.leaveTarget);
}

}  // namespace

// The order is a contract with FocusPoints: three points, then the 26 songs in grid order, then
// the eight others. A point added before the songs means changing kFirstSongPoint as well.
const plat::Point kSongFocusPoints[kSongFocusCount] = {
    {396, 41},  {532, 41},  {1201, 41},
    {98, 129},  {253, 129}, {408, 129}, {563, 129}, {718, 129}, {873, 129}, {1028, 129}, {1183, 129},
    {98, 191},  {253, 191}, {408, 191}, {563, 191}, {718, 191}, {873, 191}, {1028, 191}, {1183, 191},
    {98, 253},  {253, 253}, {408, 253}, {563, 253}, {718, 253}, {873, 253}, {1028, 253}, {1183, 253},
    {98, 315},  {253, 315},
    {326, 590}, {410, 590}, {494, 590}, {578, 590}, {662, 590}, {746, 590}, {1156, 680}, {1216, 680}};

SongRow SongTable(int32_t song) {
  // Most songs use label 0 in all three credit places. Songs 0 and 24 get labels 1, 2, 3 and song
  // 25 gets 1, 1, 3.
  SongRow row{song + 1, song, {0, 0, 0}};
  if (song == 0 || song == 24) row.credit[0] = 1, row.credit[1] = 2, row.credit[2] = 3;
  if (song == 25) row.credit[0] = 1, row.credit[1] = 1, row.credit[2] = 3;
  return row;
}

std::array<int32_t, 4> SongTimeDigits(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // Only the minutes are capped: 6005 seconds are 100 minutes and 5 seconds, shown as 99:05.
  const int64_t minutes = std::min<int64_t>(seconds / 60, 99);
  const int64_t rest = seconds % 60;
  // 754 seconds give {1, 2, 3, 4}. The minutes' tens use cell 10, the blank, instead of a leading
  // zero.
  return {minutes / 10 == 0 ? 10 : int32_t(minutes / 10), int32_t(minutes % 10),
          int32_t(rest / 10), int32_t(rest % 10)};
}

std::array<int32_t, 3> SongVolumeDigits(int32_t volume) {
  // The sheet's blank digit is the cell after the nine.
  const PercentDigits d = SplitPercent(volume);
  std::array<int32_t, 3> out{};
  // SplitPercent marks a digit not to be shown with -1, which cannot be used as a cell number, so
  // it becomes 10.
  for (int i = 0; i < 3; ++i) out[size_t(i)] = d.digit[i] == -1 ? 10 : d.digit[i];
  return out;
}

int32_t SongVolumeAt(int32_t pointerX) {
  // The upper limit is one pixel past the zone, 152, because 151 * 100 / 152 is cut to 99; only a
  // pointer at 975 or beyond reaches 100.
  const int32_t v = std::clamp(pointerX - kSliderLeft, 0, kSliderRight + 1 - kSliderLeft);
  // The division cuts off: x 899 is 76 pixels in and gives exactly 50, and x 824 is one pixel in
  // and gives 0.
  return v * 100 / 152;
}

int32_t OverrideSongInput(int32_t id, const SongInput& in) {
  // One key serves as both play and pause, so the choice depends on whether play would start
  // something.
  const int32_t playOrPause = in.idle ? kSongPlay : kSongPause;
  // The order of the rules is their priority: a right button let go in the same frame as a wheel
  // step down ends as next, not close. A frame with no matching edge returns the id unchanged.
  if ((in.released & kInputRight) || (in.pressed & kInputCancel)) id = kSongClose;
  if (in.pressed & kInputHideKey) id = playOrPause;
  if (in.pressed & (kInputLeftKey | kInputWheelUp)) id = kSongPrevious;
  if (in.pressed & (kInputRightKey | kInputWheelDown)) id = kSongNext;
  // Over the transport the page key is that button's own click.
  if ((in.pressed & kInputPageKey) && !in.overTransport) id = kSongPlay;
  if (in.pressed & kInputSkipKey) id = kSongStop;
  if (in.pressed & kInputAutoKey) id = kSongContinuous;
  if (in.released & kInputMiddle) id = playOrPause;
  return id;
}

void MusicModeStage::RunFrame() {
  CQuillon& app = m_app;
  MusicModeState& m = m_state;
  switch (SubState(app)) {
    case kSongEnter:
      EnterMusic(app, m);
      break;
    case kSongShow:
      ShowMusic(app, m);
      break;
    case kSongRun:
      RunMusic(app, m);
      break;
    case kSongSelect:
      ShowChoice(app, m);
      // ShowChoice leaves the sub-state to its caller, because ContinueWithNext uses it too and
      // sets its own.
      SubState(app) = kSongRun;
      break;
    case kSongContinue:
      ContinueWithNext(app, m);
      break;
    case kSongDrag:
      Drag(app, m);
      break;
    case kSongStopped:
      // A step of one frame that does nothing else; the stop button and a song's end have already
      // changed the transport.
      SubState(app) = kSongRun;
      break;
    case kSongExtraPicture:
      WatchExtraPicture(app, m);
      break;
    case kSongLeave:
      LeaveMusic(app, m);
      break;
    default:
      break;
  }
}

MusicModeStage& AttachMusicMode(CQuillon& app) {
  // The registry takes over the stage. The reference returned is to that same object, which itself
  // keeps a reference to `app`.
  return *app.stages().Register(kStageMusic, std::make_unique<MusicModeStage>(app));
}
