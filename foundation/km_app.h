// CApp: the base of the application object: the instance, the single-instance lock, the
// message pumps and two simple run loops.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/instance/instance.h"
#include "platform/window/window.h"

class CApp {
 public:
  CApp();
  virtual ~CApp();
  CApp(const CApp&) = delete;
  CApp& operator=(const CApp&) = delete;

  virtual void* GetInstanceHandle();
  virtual int RunWithGetMessage(void* instance, void* previous, char* commandLine, int show);
  virtual int RunWithPeekMessage(void* instance, void* previous, char* commandLine, int show);
  virtual bool InitInstance(void* instance, void* previous, char* commandLine, int show);
  virtual int ExitInstance();
  virtual bool PumpGetMessage();
  virtual bool PumpPeekMessage();
  virtual void OnIdle();

  // Set once a pump has met the end of the message loop.
  bool IsQuitting() const { return m_quit; }

 protected:
  void* m_hInstance = nullptr;
  std::unique_ptr<plat::InstanceLock> m_mutex;
  char m_appName[256];
  char m_mutexName[256];
  bool m_quit = false;
  std::vector<plat::WindowHandle> m_dialogs;
  // The box a second start shows (UTF-8, "%s" the application's name): Japanese words until
  // the program gives them in the player's language.
  std::string m_alreadyRunningText = "%s\nは既に実行されています\n複数起動することはできません";
  std::string m_alreadyRunningCaption = "多重起動エラー";
};
