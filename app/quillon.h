// CQuillon: the application object, which owns the whole game's state. Its member functions are
// defined by topic in the files of app/ (config.cpp, startup_definition.cpp, language.cpp...).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/button_manager.h"
#include "app/config.h"
#include "app/cursors.h"
#include "app/decoration.h"
#include "app/draw_idle.h"
#include "app/draw_tables.h"
#include "app/effect_state.h"
#include "app/floor_parts.h"
#include "app/frame_composer.h"
#include "app/game_fonts.h"
#include "app/game_services.h"
#include "app/game_state.h"
#include "app/graphics_device.h"
#include "app/image_cache.h"
#include "app/image_slots.h"
#include "app/input.h"
#include "app/kg_drawing.h"
#include "app/kg_slots.h"
#include "app/language.h"
#include "app/main_wnd.h"
#include "app/map_params.h"
#include "app/movie_player.h"
#include "app/query_state.h"
#include "app/render_snapshot.h"
#include "app/resource_loaders.h"
#include "app/resource_media.h"
#include "app/resource_table.h"
#include "app/resource_tables.h"
#include "app/save_data.h"
#include "app/save_files.h"
#include "app/save_load_mode.h"
#include "app/scene_state.h"
#include "app/screen_holder.h"
#include "app/script_data.h"
#include "app/script_flags.h"
#include "app/share.h"
#include "app/sound_service.h"
#include "app/sound_wrap.h"
#include "app/sp_chara.h"
#include "app/special_scene.h"
#include "app/sprite.h"
#include "app/stage.h"
#include "app/startup_definition.h"
#include "app/string_table.h"
#include "app/system_data.h"
#include "app/system_error.h"
#include "app/viewport.h"
#include "foundation/format.h"
#include "foundation/km_app.h"
#include "foundation/km_string.h"
#include "foundation/km_string_u.h"
#include "foundation/max_path.h"
#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_font.h"
#include "media/graphics/dd9_surface.h"
#include "media/graphics/dd9_texture.h"
#include "media/movie/vmr_video.h"
#include "media/movie/wm_reader.h"
#include "media/sound/ds_obj.h"
#include "media/sound/ogg.h"
#include "platform/time/time.h"
#include "platform/window/window.h"

class CScript;
struct ScriptCommand;
// Screens' own states, defined by their files in screens/ (see ScreenHolder).
struct ConfigFontList;
struct ConfigScreenState;
// The scenario floor's screens' own states, defined by their files in scenario/.
struct MessageScreenState;
struct ScriptBatch;
struct ScriptInterpreterState;

class CQuillon : public CApp, private MainWindowHost, private SavedGameHost {
 public:
  CQuillon();
  ~CQuillon() override;

  // --- configuration file, install and save folders (config.cpp)
  bool LoadConfig() { return LoadConfigFile(env); }
  bool InitFolders();

  // --- start-up definition, patch and content archives (startup.cpp over
  // startup_definition.cpp)
  bool ReadStartupDefinition();
  int ScanPatchArchives(uint32_t* dlcPresent) { return ::ScanPatchArchives(content, dlcPresent); }
  int32_t ReadContentDef(const char* archive) { return ::ReadContentDef(content, archive); }
  // Archive file name of DLC n (empty when absent), or null outside 0..9.
  const char* GetDlcArchivePath(int n) const { return DlcArchivePath(content, n); }

  // --- languages and message table (language_choice.cpp over language.cpp)
  int EnumerateLanguages();
  void ChooseDefaultLanguage();
  void SetLanguage(const char* code) override;
  bool LoadMessages(const char* code);
  CKMString GetMessageText(const char* key) const;
  const char* LocalizeFileName(const char* path, char* out, size_t size = kMaxPath) const;

  // --- error box (system_error.cpp)
  const SystemErrorBox& errors() const { return systemErrors; }

  // --- main window, its thumbnail buttons and screen-mode keys (main_window_host.cpp)
  // Creates the window with the logical screen size as its client size; false when none.
  bool CreateMainWindow();
  // Alt+Enter and the mode key: framed window <-> scaled borderless window, exclusive full
  // screen -> framed window.
  void ToggleScreenMode();
  void AddThumbButtons();
  void UpdateThumbButtons();
  void MakeThumbButtons(bool adding, ThumbButton out[kThumbButtonCount]) const;
  CMainWnd mainWnd{*this, d3d, drawGate};
  // The records last made for the taskbar.
  ThumbButton thumbButtons[kThumbButtonCount];
  // The program's version: byte 0 major, 1 minor, 2 build, 3 revision.
  uint32_t productVersion = 0x00000001;

  // --- the share library (share.cpp)
  // Start-up: binds the library the settings name and hands it the save folder, the masked
  // credentials and the status text; false (and the feature off) without one.
  bool BindShareLibrary();
  // Exit: unloads the library, also one that was loaded but not bound.
  void ReleaseShareLibrary();
  // The share request: the scene with its watermark as a JPEG in the save folder, then the
  // library's dialog; false while the feature is off.
  bool ShareScreenshot();
  ShareLibrary shareLibrary;
  bool shareAvailable = false;

  // --- the yes/no question (query.cpp; its screen, stage 12, is the screens' query.cpp)
  // Pushes the current stage and makes stage 12 current from its sub-state 0, unanswered.
  void OpenQuery(int32_t type, int32_t question);
  // The last question's answer (1 yes, 0 no, -1 none), readable until the next is opened.
  int32_t GetQueryResult() const { return query.result; }
  void RunQueryStage();
  QueryState query;

  // --- start-up and shut-down (startup.cpp)
  bool InitInstance(void* instance, void* previous, char* commandLine, int show) override;
  int ExitInstance() override;
  // Releases every device-bound and media object; safe to run again.
  void Cleanup();
  uint8_t dwmWasEnabled = 0;

  // --- run loop and frame timer (run_loop.cpp)
  int Run(void* instance, void* previous, char* commandLine, int show);
  // Starts the 16 ms frame timer on timerEvent; false when it cannot start (timerId stays 0).
  bool StartFrameTimer();
  void StopFrameTimer();

  // --- frame and draw thread (frame.cpp; the wait in quillon.cpp)
  void UpdateGameStage();
  uint32_t GetTick() const { return tick; }
  // Returns once no draw thread is running, with the token that lets the caller change what
  // frames read until it starts the next frame.
  [[nodiscard]] DrawIdle WaitForDrawThread() const;

  // --- stages, stage stack, input edges, quit request (game_stage.cpp)
  // The current stage goes on the stack and stage becomes current.
  void PushGameStage(int32_t stage) {
    game.stageStack.push_back(game.stage);
    game.stage = stage;
  }
  // The stage below becomes current again; an empty stack is a fault of the game (a box, and
  // stage 0).
  int32_t PopGameStage();
  void SetGameStage(int32_t stage) { game.stage = stage; }
  void ClearGameStageStack() { game.stageStack.clear(); }
  void ResetGameState();
  void RequestQuit(bool noQuestion);

  // --- new game, defaults, resume after a load, snapshots (new_game.cpp)
  void InitNewGame();
  void ResetSystemData() override;
  // The current language's "DEFAULTNAME", else "default name" (UTF-8).
  const char* GetDefaultPlayerName() const;
  // At most 63 bytes of the UTF-8 name are kept, cut at a character boundary.
  void StorePlayerName(const char* name);
  // Every configuration default, with the language chosen again, the player's name and the
  // finish option; for a new system-data block.
  void ResetConfig();
  // The settings the configuration screen edits, and nothing else: its Default button must not
  // take the player's name, the scenario's language variant or a script flag in mid-play.
  void ResetConfigValues();
  // Brings pictures and sounds back after a saved game was loaded and enters the interpreter.
  bool ResumeScene();
  void SaveLayerFlags();
  void RestoreLayerFlags();
  void SaveStageStack();
  void RestoreStageStack();

  // --- sprite table (sprite_table.cpp)
  int32_t AllocSprite(int32_t layer, int32_t first);
  void FreeSprite(int32_t index, int32_t layer);
  // A picture of an image slot; without a source the slot's whole picture ({0, 0, 1, 1} for a
  // slot that does not exist). Targets, second image and frames are kept.
  int32_t SetImageSprite(int32_t layer, int32_t index, int32_t slot, int32_t x, int32_t y,
                         const plat::Rect* source);
  int32_t SetTextSprite(int32_t layer, int32_t index, int32_t font, int32_t x, int32_t y,
                        const char16_t* text);
  // Layer 0, or layer 1 for any other value; null for an index outside the table.
  Sprite* GetSprite(int32_t layer, int32_t index);
  bool SetSpriteColor(int32_t layer, int32_t index, int32_t red, int32_t green, int32_t blue,
                      int32_t alpha, int32_t unused);
  // Frees *index (unless -1) and allocates anew in layer; *layerOut is set on success.
  int32_t ReallocateSprite(int32_t* index, int32_t* layerOut, int32_t layer);
  // Frees *index (unless -1) and sets it to -1: a sprite record held by a screen let go.
  void ReleaseSprite(int32_t* index, int32_t layer);
  // The record's sprite in layer wanted: kept when it is in that layer already, else the one it
  // holds freed and one allocated there. -1, with both fields -1, when the layer is full.
  int32_t HoldSprite(int32_t* index, int32_t* layer, int32_t wanted);

  // --- frame snapshot (snapshot.cpp) and button items (button_items.cpp)
  // The draw thread reads the snapshot while it draws: each writer of it takes the token.
  bool SnapshotFrame(const DrawIdle& idle);
  // Appends to the lower (0) or upper (1) list of the snapshot; other lists do nothing.
  void AddDrawItem(const DrawIdle& idle, const DrawItem& item, int32_t list);
  // False when the sprite is null, free, or has no picture.
  bool AddSpriteDrawItems(const DrawIdle& idle, const Sprite* sprite, int32_t list);
  void InitChipItem(DrawItem* out, int32_t slot, int32_t x, int32_t y, const plat::Rect* source,
                    int32_t alpha) const;
  void AddButtonDrawItems(const DrawIdle& idle, const ButtonRecord& button);
  // While button updates are enabled, the items of every button of the top context.
  void AddTopContextButtons(const DrawIdle& idle);

  // --- buttons of the screens (buttons.cpp), the message window's layout (button_layouts.cpp);
  // every other screen lays out its table in its own files
  bool AddButton(const ButtonDesc* desc);
  // The frame's button update with the pointer and the click (left button, primary touch or the
  // page key); the id clicked in this frame, -1 none.
  int32_t UpdateButtons();
  void SetMessageButtons();
  // The message window's function buttons into the top context (the choice shows them too).
  void AddMessageWindowEntries(bool withoutQuickSave);
  // Adds (once) or removes the interpreter's extra message-window button 10 of the top context.
  void ShowExtraMessageButton(bool shown);
  // Pages 0..3; any other page adds nothing. The layout and the option markers are the
  // configuration screen's (screens/config_layout.cpp).
  void SetConfigButtons(int32_t page);
  // Shows control id of its option group on the page as the group's marker and the group's
  // other controls as buttons; an id of no group of the page does nothing.
  // A switch id (a question switch, a channel or voice switch) gets the picture of its value.
  void MarkConfigOption(int32_t page, int32_t id);
  void ReleaseConfigMarks();
  CButtonManager buttons;

  // --- input start-up, the frame's poll and its edges (input.cpp)
  InputControl& input() { return inputControl; }
  const InputControl& input() const { return inputControl; }

  // --- the draw thread's frame (frameComposer: frame_composer.cpp, draw_items.cpp,
  // message_text.cpp); the layer switches and the screen capture (frame.cpp)
  FrameComposer& composer() { return frameComposer; }
  void SetMessageLayerVisible(bool on);
  void SetCharacterLayerVisible(bool on);
  void SetCutInLayerVisible(bool on);
  void SetUpperItemLayerVisible(bool on);
  void SetLowerItemLayerVisible(bool on);
  // Always switches the background on.
  void ShowBackgroundLayer(bool ignored);
  void SetDrawPaused(bool paused);
  // Image slot 57 as a screen-size picture of the current frame; false when it could not be
  // taken.
  bool SnapshotScreen();

  // --- graphics start-up and screen-mode change (graphics_startup.cpp)
  // The display scans, the mode to start in (asking when the wanted one is missing), the
  // device and what lives on it, then InitObjects. False ends the start-up.
  bool InitGraphics();
  // The message window, standing slots, capture targets, sprites, draw lists and button
  // contexts as a run starts with them; false when the message window's pictures do not load.
  bool InitObjects();
  // Makes the device again in another display style, with every device object made again from
  // what it remembers. False when refused (nothing touched) or when the new device cannot be
  // made (everything stays released until a later change succeeds). The callers set
  // displayMode and scaledWindow.
  bool ChangeScreenMode(bool windowed, bool scaled, int32_t unused, bool force);
  int32_t deviceAdapter = -1;  // the adapter record the device is made on
  // The display scans, the device's creation and what goes with the device when it is made again.
  GraphicsDevice graphicsDevice{
      d3d, env, messages, {surfaces, images, fonts, video, wmReader, imageCache, spChara}};

  // --- the message window's set-up, default layout and visibility (message_window.cpp); the
  // rest of its page is the scenario engine's (scenario/message_lines.cpp)
  // After the fonts and the language: "MesChip.kg" into slot 5 and "NovelBack.kg" into slot
  // 17, then the page's start values; false, with nothing else changed, when a picture does not
  // load.
  bool InitMessageWindow();
  // The window's place, text origin and name plate as a page starts with them.
  void ResetMessageWindowLayout();
  // No mode icon afterwards; the window's buttons follow while "Message" is the top context.
  void ShowMessageWindow(bool shown);
  StatusBarState statusBar;
  BacklogList backlog;

  // --- game fonts (game_fonts.cpp)
  GameFontBuilder& fontMaker() { return fontBuilder; }
  // The first entry of a comma-separated list (entries are not trimmed) that names an
  // installed family, spelled as the system spells it; "" when none is. UTF-8.
  static CKMStringU8 FirstInstalledFont(const CKMStringU8& list) {
    return FirstInstalledFontOf(list);
  }

  // --- pointer shapes (pointerShapes, cursors.cpp)
  static constexpr int kCursorCount = ::kCursorCount;
  plat::CursorHandle cursors[kCursorCount] = {};

  // --- sprites, the live message window, the draw side's copy, the game fonts
  Sprite sprites0[kSpriteCount];
  Sprite sprites1[kSpriteCount];
  Sprite spriteC;  // the screen effects' sprite, drawn last in the upper layer
  MessageWindowState messageWindow;
  DrawGuarded<RenderSnapshot> drawCopy;
  static constexpr int kGameFontCount = ::kGameFontCount;
  GameFonts fonts;

  // --- resource tables, replacement lists, voice divisions (resource_tables.cpp)
  ResourceTables& tables() { return resourceTables; }
  const ResourceTables& tables() const { return resourceTables; }

  // --- resource loaders by id (resource_loaders.cpp)
  ResourceLoaders& loaders() { return resourceLoaders; }

  // --- graphics device, pictures, movies and sound channels the loaders fill
  DrawGuarded<CD3D9> d3d;
  WorkSurfaces surfaces;
  ImageSlots images;  // slot 56 holds the face picture
  // The movie played as the background. The draw thread takes its pictures while it draws, so
  // opening, closing or re-creating it takes the draw wait's token; its own movie thread hands
  // pictures over under the reader's locks.
  DrawGuarded<CFPKWMDX9Reader> wmReader;
  MoviePlayer video;
  uint8_t movieBackground = 0;  // the background is a movie of wmReader
  plat::WindowHandle mainWindow = nullptr;  // the game window, once it is made
  // What the loaders load through; tests put a recorder here.
  ResourceMedia* media = &ResourceMedia::Direct();
  bool movieStageShown = false;  // the movie plays full screen as a game stage

  // --- sound service (sound_service.cpp)
  SoundService& sound() { return soundService; }
  const SoundService& sound() const { return soundService; }

  // --- the collaborators of the frame and of the resets
  GameServices services;
  // The stages that later floors handle, each an object those floors registered (stage.h).
  StageTable& stages() { return m_stages; }
  const StageTable& stages() const { return m_stages; }
  // The later floors' parts that are no stage, each registered by its floor (floor_parts.h).
  FloorParts& parts() { return m_parts; }
  // The scenario data (CScript of the scenario layer), attached by that layer; null before.
  std::unique_ptr<ScriptData> script;

  // --- configuration, content, languages, messages
  AppEnvironment env;
  ContentTables content;
  LanguageTable languages;
  LanguageRecord* currentLanguage = nullptr;
  CStringTable messages;

 private:
  SystemErrorBox systemErrors{messages, mainWnd};

 public:
  // --- system data and persistent values
  SystemData system;
  PersistentValues persistent;

 private:
  GameFontBuilder fontBuilder{fonts, system, env, d3d, currentLanguage};

 public:
  // --- frame clock
  uint32_t tick = 0;  // frames since start-up, drawn or not
  plat::Event timerEvent;
  uint32_t timerId = 0;  // 0: no frame timer
  plat::PeriodicTimer frameTimer;

  // --- pointer shape
  int32_t cursorIndex = 0;  // 0 normal, 1 push, 2 cross
  PointerShapes pointerShapes{cursors, cursorIndex};

 private:
  InputControl inputControl{mainWindow, *d3d, env, systemErrors};

 public:
  // --- game state
  GameState game;
  uint8_t layerFlags[kLayerCount] = {};
  // Owns the sound device, its channels and the BGM fade; made before the resource loaders below,
  // which fill its channels, and given them once the object is made (quillon.cpp).
 private:
  SoundService soundService{video, system, game, tick, systemErrors};

 public:
  MessageHighlight highlight;
  // True from a quit request until the player declines.
  bool quitPending = false;
  // The picture the deferred-picture stage shows once the movie background has played.
  int32_t queuedCgId = 0;

  // --- play switches
  uint8_t autoMode = 0;
  uint8_t skipMode = 0;
  uint8_t fastMode = 0;  // fast-forward with the scenario's sounds suspended
  uint8_t presetChoices = 0;
  int32_t presetChoiceList[8] = {};
  int32_t presetChoiceIndex = 0;
  uint8_t noQuickSave = 0;
  uint8_t replayMode = 0;  // shown pictures are not marked as seen
  uint8_t restartAtRouteEnd = 0;  // a route's end starts the game again instead of going back
  uint8_t autoSaveRequest = 0;

  // --- novel-mode page: the recent-text history, oldest line first, its text mode (0 the
  // message window, 1 the novel page) and whether the next page continues its last line.
  // The draw thread reads the live history while it draws, so it changes only with the draw
  // wait's token; whether the page continues a line goes to the frame in its snapshot.
  DrawGuarded<std::vector<CKMStringU>> shownLines;
  int32_t textMode = 0;
  uint8_t lineContinues = 0;

  // --- draw control
  // Closed by the game thread before it starts a draw thread, opened by that thread when done.
  DrawGate drawGate;
  bool drawPaused = false;  // no draw thread is started while set
  bool deviceLost = false;
  uint32_t drawTick = 0;  // tick of the last snapshot
  bool moviePlaying = false;

  // --- image cache, decorations, special scenes, picture characters
  // (image_cache.cpp, decoration.cpp and kg_slots.cpp, special_scene.cpp, sp_chara.cpp)
  // Loaded by the snapshot and by the frame's standing characters; it has no lock.
  DrawGuarded<CImageCache> imageCache;
  std::vector<DecorationDef> decorations;  // in file order; look-ups take the first of an id
  imageLayer::ImageLayers imageLayers;     // lives with the object; nothing fills it yet
  SST specialScenes;
  DrawGuarded<CSPChara> spChara;

  // --- the readers of the resource tables and the loaders by id, over the members above
 private:
  ResourceTables resourceTables{env.useIma, env.narratorCharacter, system,  content,
                                imageCache, decorations,           drawGate};
  // The picture loader's thread runs while the object lives; the loaders take what it decoded.
  CPictureLoader::Scope pictureLoader;
  ResourceLoaders resourceLoaders{
      resourceTables,
      {d3d, surfaces, images, wmReader, video, soundService.channels(), movieBackground,
       mainWindow},
      {media, env.installFolder, env.screenWidth, env.screenHeight, env.useIma, system, persistent,
       replayMode, currentLanguage, systemErrors, imageCache, drawGate,
       [this] { viewportControl.Reset(); }}};

 public:
  // --- script flags, accumulator and operands (ScriptFlags, script_flags.cpp)
  int32_t GetFlag(int32_t index) { return ScriptFlags(game, persistent, systemErrors).Get(index); }
  void SetFlag(int32_t index, int32_t value) {
    ScriptFlags(game, persistent, systemErrors).Set(index, value);
  }
  void SetAccumulator(int32_t value) { game.accumulator = value; }
  bool ResolveOperand(int32_t kind, int32_t value, int32_t* out) {
    return ScriptFlags(game, persistent, systemErrors).ResolveOperand(kind, value, out);
  }

  // --- standing-character slots (kg_slots.cpp)
  StandingSlots& standing() { return standingSlots; }
  const StandingSlots& standing() const { return standingSlots; }

 private:
  StandingSlots standingSlots{
      game,
      tick,
      system,
      skipMode,
      systemErrors,
      decorations,
      {[&tables = resourceTables](int32_t id) { return tables.GetImageType(id); },
       [&loaders = resourceLoaders](int32_t id, int32_t slot) { return loaders.LoadKG(id, slot); },
       [&loaders = resourceLoaders](const char* texture, int32_t slot, const char* archive) {
         return loaders.LoadImageSlot(texture, slot, archive);
       }}};

 public:
  // --- script viewport (viewport.cpp)
  ViewportControl& viewports() { return viewportControl; }

 private:
  ViewportControl viewportControl{tick, env, ScriptFlags(game, persistent, systemErrors),
                                  systemErrors};

 public:
  // --- screen effects (screen_effect.cpp)
  // Clears the record and starts type for frames; the starter adds its sprites afterwards.
  void StartEffect(int32_t type, int32_t frames);
  // Stops the particles and the running effect, freeing its sprites and pictures.
  void StopEffect();
  // The running screen effect alone: what replaces or ends an effect leaves the particles be.
  void EndScreenEffect();
  void StopSceneEffect();
  // The step of one frame; stops the effect at its end or when effects are skipped.
  void UpdateEffect();
  bool IsEffectActive() const;
  bool IsEffectSkipped() const;
  // Flag 41's milliseconds as frames (consumed), else defaultFrames.
  int32_t GetEffectDuration(int32_t defaultFrames);
  // The last composed frame into an image slot, once no draw runs; false leaves the slot.
  bool CaptureScreen(int32_t slot);
  EffectState effect;

  // The KG cut-in is drawn: the message window's cut-in switch, under the name the cut-in uses.
  uint8_t& kgCutInActive = messageWindow.cutInShown;

  // --- scenario engine: the message window's page (scenario/message_lines.cpp)
  // Line n (0..3; others refused, taken unsigned) with its ruby groups taken out into the ruby
  // list and its size class from its largest size code.
  bool SetMessageLine(int32_t n, const char16_t* text);
  // A lone U+FF0A is no name; the name is centred by half its length of 28-pixel units.
  void SetSpeakerName(const char16_t* name);
  // Lines, name and ruby emptied; the line sizes stay.
  void ClearMessageText();
  // The 60-frame notice of the window (the highlight): a second request while one runs does not
  // extend it; the frame ends it.
  void ShowWindowNotice();
  void HideWindowNotice();

  // --- scenario engine: the text command (scenario/text_command.cpp)
  // The text of a ShowMessage command as the window's page with nothing revealed yet, coloured
  // by whether it was read, fed to the novel page and appended to the backlog.
  void ExecTextCommand(const ScriptCommand* command);
  int32_t pendingBackground = -1;  // image id that becomes the background after the batch

  // --- scenario engine: the novel page (scenario/novel_text.cpp). The game-thread operations
  // first wait for the draw thread; the draw-thread ones read the draw copy of the page.
  // The previous page (the newest backlog entry) joins the history while both pages still fit
  // below 16 lines with it; otherwise the history is emptied.
  void AppendNovelPage(int32_t lines);
  void ClearNovelText();
  // 15 empty history lines (so the next page clears them), no continued line, no page lines.
  void ResetNovelText();

  // --- scenario engine: the date bar (scenario/status_bar.cpp). Flags 20 available, 21 month,
  // 22 day, 23 shown, 24 place, 25 time; the parts are layer-1 sprites of image slot 5.
  // Sets flag 23; builds the bar when on, flag 20 is 1 and dates are shown, else hides it;
  // neither while preset choices run.
  void ShowStatusBar(bool on);
  bool IsStatusBarShown();
  // False when no sprite is free for the plate; other parts without a sprite are left out.
  bool BuildStatusBar();
  void HideStatusBar();
  // The parts percent 0..100 of the way out (outward) or back in.
  void SlideStatusBar(int32_t percent, bool outward);
  int32_t GetStatusMonth();
  int32_t GetStatusDay();
  // 90..99 are stored as 99 (no date). Neither setter rebuilds the bar.
  void SetStatusMonth(int32_t value);
  void SetStatusDay(int32_t value);
  // Out of range (places 0..25, times 0..8): a box, and 0 is stored.
  void SetStatusPlace(int32_t place);
  void SetStatusTime(int32_t time);

  // --- scenario engine: the script interpreter, stage 4 (scenario/interpreter.cpp), and its
  // command table (scenario/script_commands.cpp)
  // One step of the running scenario's state machine.
  void RunScript();
  // Told when the message window is shown or hidden; nothing listens yet.
  void OnMessageWindowShown(bool shown);
  ScreenHolder<ScriptBatch> scriptBatch;
  ScreenHolder<ScriptInterpreterState> interpreter;

  // --- scenario engine: the message screen, a page of stage 4 from its layout through its
  // reveal to what the player does at its end (scenario/message_screen.cpp)
  // The page's text speed (the voiced one for a spoken line) shows it whole: 0, or any value
  // below 1 that a damaged "system.dat" may hold.
  bool IsTextInstant();
  // The page was read before, or skipping passes unread text too.
  bool IsLineSkippable();
  // The novel page's tint and alpha of the message style in flag 26 (0 outside 0..3).
  void ApplyMessageStyle();
  ScreenHolder<MessageScreenState> messageScreen;

  // --- the quick and automatic save rings of the message, choice and map screens
  // (save_rings.cpp)
  // The quick ring's position after index: 0..6 advance by one; 7, and -1 (none) or any other
  // value, give 0.
  static int32_t NextQuickSaveIndex(int32_t index);
  // Advances SystemData::quickSaveIndex and saves into slot 152 + it, captioned with the text
  // of "uiQuickSave".
  bool QuickSave();
  // The automatic ring's slot: SystemData::nextAutoSaveSlot, or 136 when it lies outside
  // 136..151.
  static int32_t AutoSaveSlot(int32_t slot);
  // Captures the frame on screen (once no draw runs) and saves into the automatic ring's slot
  // with the scene's caption, then moves the ring on by one.
  bool AutoSave();
  // The two mode bytes of the save and load screen (SaveLoadScreen).
  void SetSaveLoadMode(uint8_t save, uint8_t fromTitle);
  // Read by the title, the popup, the configuration and the message screen as well.
  SaveLoadScreen saveLoadScreen;

  // --- the configuration screen, stage 8 (screens/config_screen.cpp; its Text page's font list
  // and preview are screens/config_font.cpp, its Sound page screens/config_sound.cpp)
  // One frame of the screen: entry, set-up, the page set-ups and running pages, the slider
  // drags, Default with its question, and the ways out.
  void RunConfigStage();
  // Reads "hint.txt" of "data.fpk" into the screen's hint table; false, the table as it was,
  // when the member cannot be read.
  bool LoadConfigHints();
  // The two hint lines of button id of the current page, replacing those shown.
  void ShowConfigHint(int32_t id);
  void ClearConfigHint();
  // A drag of the slider starts when the pointer is on its track (or 9 pixels either side),
  // no drag runs and the left button or a tap is newly pressed; true when it started.
  bool BeginConfigSliderDrag(int32_t slider);
  // The value at the pointer's x stored and applied, the knob moved and the digits redrawn.
  void SetConfigSliderValue(int32_t slider, int32_t cursorX);
  ScreenHolder<ConfigScreenState> configScreen;
  ScreenHolder<ConfigFontList> configFonts;

  // --- the configuration screen's Text page: font choice and text preview
  // (screens/config_font.cpp)
  // Rebuilds configFonts from the installed faces of the GB2312 character set, with the
  // current face (ANSI code page) as current when listed, else the language's default face,
  // else the first.
  void BuildFontList(const char* currentFace);
  // One step of the sample window: the sample's text revealed at its speed, held for its wait,
  // then the other sample; the window, shadow and text sprites replaced.
  void UpdateTextPreview();

  // --- scenario engine: the map scene's hand-over (scenario/map_setup.cpp)
  // Copies the 41 words of block; a null block changes nothing.
  void SetMapParams(const int32_t* block);
  MapParams mapParams;

  // --- save data (app/save_files.h): "system.dat", "gamesave.sav", the return points of a
  // play and each slot's thumbnail and extra data.
  SaveFiles& saves() { return saveFiles; }
  const SaveFiles& saves() const { return saveFiles; }

 private:
  SaveFiles saveFiles{{.env = env,
                       .system = system,
                       .persistent = persistent,
                       .game = game,
                       .messages = messages,
                       .errors = systemErrors,
                       .drawGate = drawGate,
                       .images = images,
                       .d3d = d3d,
                       .shownLines = shownLines,
                       .textMode = textMode,
                       .lineContinues = lineContinues},
                      *this};

  // --- the draw thread's side of each frame (frame_composer.h), over what frames are drawn
  // from; declared after all of it, so it is made after it and ends (joining the draw thread)
  // before any of it goes
  FrameComposer frameComposer{FrameSources{
      .d3d = d3d,
      .surfaces = surfaces,
      .images = images,
      .fonts = fonts,
      .drawCopy = drawCopy,
      .imageCache = imageCache,
      .wmReader = wmReader,
      .video = video,
      .drawGate = drawGate,
      .drawNovelText = services.drawNovelText,
      .findPictureCharacter = services.findPictureCharacter,
      .systemErrors = systemErrors,
      .env = env,
      .mainWindow = mainWindow,
      .layerFlags = layerFlags,
      .moviePlaying = moviePlaying,
      .movieStageShown = movieStageShown,
      .movieBackground = movieBackground,
      .game = game,
      .textMode = textMode,
      .lineContinues = lineContinues,
      .system = system,
      .currentLanguage = currentLanguage,
      .viewport = viewportControl,
  }};

  // What the main window's messages do to the game (main_window_host.cpp).
  std::u16string WindowTitle() const override;
  void OnTaskbarButtonMade() override;
  void OnWindowDestroying() override;
  void OnWindowGone() override;
  void OnWindowActivated(bool active) override;
  void OnCloseRequested() override;
  void OnScreenModeKey() override;
  void OnMaximiseCommand() override;
  void OnRestoreCommand() override;
  plat::LResult OnGestureMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                 plat::LParam lParam) override;
  plat::LResult OnTouchMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                               plat::LParam lParam) override;
  void OnPointerMoved() override;
  void OnMovieEvents() override;
  int32_t DisplayMode() const override;

  // What only the whole game gives its saves (saved_scene.cpp).
  void BuildSaveRecord(GameSaveRecord* record, int32_t slot, const char* caption) override;
  bool RestoreSavedScene(const GameSaveRecord& record) override;
  void LoadGlowPictures() override;
  bool ResumeSavedScript(int32_t act, int32_t scene, int32_t part, int32_t commandIndex) override;

  Sprite* SpriteTable(int32_t layer);
  // Frame steps (frame.cpp).
  void UpdateCursor();
  void HandleModeKey();
  void EndKGTransitions();
  void UpdateEffects();
  void StartDraw(const DrawIdle& idle);
  // Stage dispatch and the stages handled here (game_stage.cpp).
  void RunGameStage();
  void RunQuitStage();
  void RunBossKeyStage();
  void RunDeferredPictureStage();

  StageTable m_stages;
  // Pointer idle rule: the last position and the frame of the last movement or activity.
  int32_t m_lastPointerX = 0, m_lastPointerY = 0;
  uint32_t m_lastPointerActivity = 0;
  // The quit question paused a playing movie.
  bool m_quitPausedMovie = false;
  LayerSnapshot m_layerSnapshot;
  StageSnapshot m_stageSnapshot;
  // Last, so that the parts go before anything they hold on to.
  FloorParts m_parts;
};

// The application object of the running program: set by the executable (or a test) once the
// object exists; null before.
CQuillon* GetApp();
void SetApp(CQuillon* app);
