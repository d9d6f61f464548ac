// CKMDlg, a window object made from a dialog template, and COpenFileName, the open/save file
// dialog with the program's defaults.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/km_wnd.h"
#include "foundation/max_path.h"
#include "platform/dialog/dialog.h"

class CKMDlg : public CKMWnd {
 public:
  CKMDlg();
  ~CKMDlg() override;

  virtual plat::WindowHandle GetDlgItem(int id);
  // Modeless; null when the object already has a window or there is no template.
  virtual plat::WindowHandle CreateDialog(void* instance, const plat::DialogTemplate* tmpl,
                                          plat::WindowHandle parent);
  // Modal; the value given to EndDialog (-1 when the dialog could not be made).
  virtual intptr_t DialogBox(void* instance, const plat::DialogTemplate* tmpl,
                             plat::WindowHandle parent);
  // Modal over the program's template of that resource id; -1 when it has none.
  intptr_t DialogBox(void* instance, int templateId, plat::WindowHandle parent);
  virtual int EndDialog(intptr_t result);
  virtual intptr_t DialogProc(uint32_t message, plat::WParam wParam, plat::LParam lParam);
  virtual int OnInitDialog();
  virtual int OnCommand(int id, int code, plat::LParam control);
  virtual void OnOK();
  virtual void OnCancel();

  // Control texts in CP932 (edit controls hold the program's narrow text).
  int GetDlgItemText(int id, char* buffer, int size);
  int SetDlgItemText(int id, const char* text);

  static intptr_t StaticDialogProc(plat::WindowHandle wnd, uint32_t message, plat::WParam wParam,
                                   plat::LParam lParam);
};

// The dialog structure of COpenFileName (CP932 texts; the filter is a list of NUL-terminated
// name/pattern pairs ending with an empty name).
struct KMOpenFileName {
  uint32_t structSize = 0;
  plat::WindowHandle owner = nullptr;
  void* instance = nullptr;
  const char* filter = nullptr;
  uint32_t filterIndex = 0;
  char* file = nullptr;  // in: initial name; out: the chosen path (a program path)
  uint32_t maxFile = 0;
  const char* initialDir = nullptr;
  const char* title = nullptr;
  uint32_t flags = 0;
  const char* defExt = nullptr;
};

constexpr uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
constexpr uint32_t OFN_HIDEREADONLY = 0x00000004;
constexpr uint32_t OFN_NOCHANGEDIR = 0x00000008;
constexpr uint32_t OFN_ALLOWMULTISELECT = 0x00000200;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x00001000;
constexpr uint32_t OFN_EXPLORER = 0x00080000;
constexpr uint32_t OFN_LONGNAMES = 0x00200000;

class COpenFileName {
 public:
  // saveMode false makes an open dialog.
  explicit COpenFileName(bool saveMode = true);
  virtual ~COpenFileName();
  COpenFileName(const COpenFileName&) = delete;
  COpenFileName& operator=(const COpenFileName&) = delete;

  void Init(bool saveMode);
  void SetDefExt();
  void SetFilter();
  KMOpenFileName* GetOFN() { return &m_ofn; }
  // A larger buffer for multiple selection; owned from now on (allocated with new[]).
  void SetLargeBuffer(char* buffer, uint32_t size);
  // Non-zero when a name was chosen; the current directory is the same afterwards.
  int DoModal();

 private:
  KMOpenFileName m_ofn;
  char m_path[kMaxPath];
  bool m_save = true;
  char* m_largeBuffer = nullptr;
  uint32_t m_largeSize = 0;
  std::string m_title;   // CP932
  std::string m_filter;  // CP932, NUL-separated
  std::string m_defExt;
};
