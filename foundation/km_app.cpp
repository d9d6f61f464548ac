// CApp over the window layer's queue and the single-instance lock.
#include "foundation/km_app.h"

#include <cstring>
#include <string>

#include "foundation/format.h"
#include "foundation/max_path.h"
#include "foundation/util.h"
#include "platform/dialog/dialog.h"
#include "platform/text/text.h"

// Placeholder names: InitInstance takes the lock under m_mutexName and shows m_appName, so a
// program with names of its own must set both before that call.
CApp::CApp() {
  std::strcpy(m_appName, "KelmirDefaultAPP");
  std::strcpy(m_mutexName, "KelmirDefaultMutex");
}

// The lock object is only freed: a process that did not call ExitInstance keeps the lock until
// it ends, as the system would.
CApp::~CApp() = default;

void* CApp::GetInstanceHandle() {
  return m_hInstance;
}

// Returns true only when this process now holds the lock. A lock that could not be made fails
// silently; one already held shows the box first.
bool CApp::InitInstance(void* instance, void*, char*, int) {
  m_hInstance = instance;
  auto lock = std::make_unique<plat::InstanceLock>();
  plat::InstanceLockResult r = lock->acquire(m_mutexName);
  if (r == plat::InstanceLockResult::failed) return false;
  if (r == plat::InstanceLockResult::already_held) {
    // A longer text is cut to fit, never inside a character.
    char text[kMaxPath];
    const std::string name = plat::cp932_to_utf8(m_appName);
    const size_t n = size_t(FormatString(text, sizeof text, m_alreadyRunningText.c_str(), name.c_str()));
    text[Utf8CompleteLength(text, n)] = 0;
    plat::message_box_utf8(nullptr, text, m_alreadyRunningCaption, plat::MB_ICONHAND | plat::MB_SETFOREGROUND);
    return false;
  }
  // Kept in the member because the lock has to outlive this call; ExitInstance gives it up.
  m_mutex = std::move(lock);
  return true;
}

// A second call finds m_mutex empty and does nothing. The 0 becomes the result of the run loops.
int CApp::ExitInstance() {
  if (m_mutex) {
    m_mutex->release();
    m_mutex.reset();
  }
  return 0;
}

// False only at the end of the message loop. A message that a dialog in m_dialogs has consumed
// must not be dispatched again, hence the early return.
bool CApp::PumpGetMessage() {
  plat::Message msg;
  if (plat::get_message(&msg) == 0) {
    m_quit = true;
    return false;
  }
  for (plat::WindowHandle dlg : m_dialogs)
    if (plat::is_dialog_message(dlg, msg)) return true;
  plat::translate_message(msg);
  plat::dispatch_message(msg);
  return true;
}

bool CApp::PumpPeekMessage() {
  plat::Message msg;
  if (!plat::peek_message(&msg, true)) return false;
  // peek_message reports the quit message like any other, so it is recognised here and not
  // dispatched. The result is still true, since a message was taken; false means an empty queue.
  if (msg.message == plat::WM_QUIT) {
    m_quit = true;
    return true;
  }
  for (plat::WindowHandle dlg : m_dialogs)
    if (dlg == msg.window && plat::is_dialog_message(dlg, msg)) return true;
  plat::translate_message(msg);
  plat::dispatch_message(msg);
  return true;
}

void CApp::OnIdle() {}

// OnIdle runs once after each pump call, including the one that met the end. When InitInstance
// refuses, the result is -1 and ExitInstance is not called.
int CApp::RunWithGetMessage(void* instance, void* previous, char* commandLine, int show) {
  if (!InitInstance(instance, previous, commandLine, show)) return -1;
  while (!m_quit) {
    PumpGetMessage();
    OnIdle();
  }
  return ExitInstance();
}

int CApp::RunWithPeekMessage(void* instance, void* previous, char* commandLine, int show) {
  if (!InitInstance(instance, previous, commandLine, show)) return -1;
  // Each turn takes at most one message, and OnIdle runs even when the queue was empty.
  while (!m_quit) {
    PumpPeekMessage();
    OnIdle();
  }
  return ExitInstance();
}
