// Start-up of the application object in its fixed order of steps, the shut-down, and the
// clean-up of every device-bound and media object.
#include "app/quillon.h"
#include "app/system_error.h"
#include "foundation/util.h"
#include "platform/dialog/dialog.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

bool CQuillon::ReadStartupDefinition() {
  env.title.Empty();
  env.mode.Empty();
  env.version.Empty();
  StartupDefinition d;
  const StartupDefinitionRead read = ::ReadStartupDefinition(&d, systemErrors);
  if (read == StartupDefinitionRead::kUnreadable) return false;
  env.title = d.title;
  env.mode = d.mode;
  env.version = d.version;
  env.registryKey = d.registryKey;
  env.saveDirName = d.saveDirName;
  env.displayTitle = d.displayTitle;
  return read == StartupDefinitionRead::kAccepted;
}

bool CQuillon::InitFolders() {
  char folder[kMaxPath] = {};
  uint32_t type = 0;
  if (!FindInstallFolder(env.registryKey.GetString(), folder, sizeof folder, &type)) {
    // No language is chosen yet: the box speaks from the start-up folder's table of the locale's
    // language, else its default table, else in the program's own words.
    if (messages.GetCount() == 0) {
      const std::string locale = UserLanguageName();
      if (locale.empty() || !LoadMessages(locale.c_str())) LoadMessages(nullptr);
    }
    const std::string title = plat::cp932_to_utf8(env.displayTitle.GetString());
    errors().ShowByKey("sysNotInstalled", title.c_str());
    return false;
  }
  env.installFolder = folder;
  env.installType = static_cast<int32_t>(type);
  DebugLog("%s %s\n", GetMessageText("dbgDataDirectory").GetString(), folder);

  char save[kMaxPath];
  if (!GetSaveFolderBase(save, env.saveDirName.GetString())) {
    PathJoin(save, sizeof save, folder, "SAVE");
  }
  env.saveFolder = save;
  CreateDirectoryRecursive(save);
  DebugLog("%s %s\n", GetMessageText("dbgSaveDirectory").GetString(), save);

  plat::set_current_directory(folder);
  return true;
}

bool CQuillon::InitInstance(void* instance, void* previous, char* commandLine, int show) {
  // Boxes before any message table, a second start's too, speak the locale's language.
  ApplyDialogWords(messages);
  m_alreadyRunningText = GetMessageText("sysAlreadyRunning").GetString();
  m_alreadyRunningCaption = GetMessageText("sysAlreadyRunningCaption").GetString();
  // 1. The single-instance lock.
  if (!CApp::InitInstance(instance, previous, commandLine, show)) return false;
  // 2.
  quitPending = false;
  // 3. The graphics library is part of the program: there is no runtime version to check.
  // 4. Pointer shapes from the start-up folder.
  pointerShapes.Load();
  // 5. Nothing here switches desktop composition, so there is none to restore later.
  dwmWasEnabled = 0;
  // 6. "id.ddf" from "data.fpk" of the start-up folder.
  if (!ReadStartupDefinition()) {
    errors().Show(GetMessageText("Failed to load DDF file").GetString());
    return false;
  }
  // 7. The install and save folders; the install folder becomes the current folder.
  if (!InitFolders()) {
    errors().Show(GetMessageText("Failed to init app").GetString());
    return false;
  }
  // What writers killed in an earlier run left behind.
  saveFiles.RemoveAbandonedTemporaries();
  // 8.
  if (EnumerateLanguages() == 0) {
    errors().ShowByKey("sysNoAvailableLanguage");
    return false;
  }
  // 9.
  if (!LoadConfig()) {
    errors().ShowByKey("sysLoadSystemConfigFailure");
    return false;
  }
  // 10. Patches and downloadable content.
  ScanPatchArchives(env.dlcPresent);
  resourceTables.Tables().replaceList.clear();
  resourceTables.ApplyPatchReplaceLists();
  tables().LoadVoiceDivision();
  // 11.
  specialScenes.LoadFiles(content, env.dlcPresent);
  // 12.
  saveFiles.SetStartTime(plat::tick_count_ms());
  SeedRandom(plat::tick_count_ms());
  // 13. Reading the system data also chooses the language and loads its message table.
  saves().ReadSystemData();
  saves().WriteSystemData();
  saveFiles.RemoveUnusedReturnPoints();
  // A display that goes away ends the program at once; the settings are kept first.
  plat::set_display_lost_handler([this] { saves().WriteSystemData(); });
  // 14.
  if (!tables().LoadTables()) {
    errors().ShowByKey("sysLoadTablesFailure");
    return false;
  }
  // 15.
  if (!CreateMainWindow()) {
    errors().ShowByKey("sysCreateWindowFailure");
    return false;
  }
  // 16. A desktop too small for the framed window: the scaled window from now on.
  plat::Rect client;
  plat::get_client_rect(mainWindow, &client);
  if (client.width() != env.screenWidth && system.scaledWindow == 0) {
    plat::message_box_utf8(mainWindow, GetMessageText("sysSwitchDisplayModeWarning").GetString(),
                           GetMessageText("sysWarningCaption").GetString(), plat::MB_OK);
    system.scaledWindow = 1;
  }
  // 17. No input method composes in the game window: it never takes text input.
  mainWnd.moveLimit = env.moveLimit;
  plat::show_window(mainWindow, plat::SW_SHOWDEFAULT);
  plat::update_window(mainWindow);
  plat::set_active_window(mainWindow);
  plat::set_foreground_window(mainWindow);
  // 18.
  CallService(services.loadCgDefinition);
  // 19.
  if (!InitGraphics()) {
    errors().ShowByKey("sysInitGraphicsFailure");
    return false;
  }
  // 20. Hardware buffers unless the ini asks for the software mixer.
  if (!soundService.device().Init(mainWindow, env.dsemu == 0)) {
    errors().ShowByKey("sysInitSoundFailure");
    return false;
  }
  // 21.
  if (!input().Init()) {
    errors().ShowByKey("sysInitInputFailure");
    return false;
  }
  // 22.
  if (script) script->SetArchive("data.fpk");
  CallService(services.loadBulletTable);
  // 23. Without the timer the run loop paces itself on the millisecond clock.
  tick = 0;
  StartFrameTimer();
  // 24. Nothing to initialise for the shell's object services here.
  // 25. Without a usable share library the feature stays off, silently.
  BindShareLibrary();
  // 26. Stage 1: the first frame starts the logo.
  ResetGameState();
  return true;
}

int CQuillon::ExitInstance() {
  saves().WriteSystemData();
  if (timerId != 0) StopFrameTimer();
  const uint32_t start = plat::tick_count_ms();
  while (drawGate.Busy() && plat::tick_count_ms() - start < 1000) {
  }
  ReleaseShareLibrary();
  // The single-instance lock stays held until the process ends.
  return 0;
}

void CQuillon::Cleanup() {
  const DrawIdle idle = WaitForDrawThread();
  if (timerId != 0) StopFrameTimer();
  wmReader.Edit(idle).Close();
  if (spChara->GetCount() > 0) spChara.Edit(idle).Clear();
  imageCache.Edit(idle).Cleanup();
  video.Edit(idle).Close();
  for (CDD9Surface& s : surfaces.All(idle)) s.Release();
  for (CDD9Texture& t : images.All(idle)) t.Release();
  for (FontHolder& f : fonts.All(idle)) f.Release();
  d3d.Edit(idle).ReleaseDevice();
  // The channels in order, the voice's stream only freed, then the device.
  sound().ReleaseSound();
  inputControl.mouse().Release();
  inputControl.keyboard().Release();
  inputControl.gestures().ClearSource();
}
