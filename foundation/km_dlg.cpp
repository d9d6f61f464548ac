// CKMDlg over the window layer's template dialogs, and COpenFileName over its file dialog.
#include "foundation/km_dlg.h"

#include <cstring>

#include "foundation/dialog_resources.h"
#include "foundation/max_path.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

// --- CKMDlg ------------------------------------------------------------------------------------

CKMDlg::CKMDlg() = default;
CKMDlg::~CKMDlg() = default;

// Connects the window to its object. CreateDialog and DialogBox pass `this` as the creation
// parameter, which arrives as lParam of WM_INITDIALOG and is stored in the window's user data,
// where later messages find it.
intptr_t CKMDlg::StaticDialogProc(plat::WindowHandle wnd, uint32_t message, plat::WParam wParam,
                                  plat::LParam lParam) {
  if (message == plat::WM_INITDIALOG) {
    auto* self = reinterpret_cast<CKMDlg*>(lParam);
    // Set before OnInitDialog runs, so that GetDlgItem and the text methods already work inside
    // it.
    self->m_hWnd = wnd;
    plat::set_window_long(wnd, plat::GWLP_USERDATA, reinterpret_cast<intptr_t>(self));
    // Goes straight to OnInitDialog, so an override of DialogProc does not see this message here.
    return self->OnInitDialog();
  }
  auto* self = reinterpret_cast<CKMDlg*>(plat::get_window_long(wnd, plat::GWLP_USERDATA));
  // Messages that come before WM_INITDIALOG find no object yet and are reported as not handled.
  if (!self) return 0;
  return self->DialogProc(message, wParam, lParam);
}

plat::WindowHandle CKMDlg::GetDlgItem(int id) {
  return m_hWnd ? plat::get_dlg_item(m_hWnd, id) : nullptr;
}

plat::WindowHandle CKMDlg::CreateDialog(void* instance, const plat::DialogTemplate* tmpl,
                                        plat::WindowHandle parent) {
  m_hInstance = instance;
  if (m_hWnd || !tmpl) return nullptr;
  plat::WindowHandle w = plat::create_dialog(instance, tmpl, parent, &CKMDlg::StaticDialogProc,
                                             reinterpret_cast<plat::LParam>(this));
  // StaticDialogProc has already set the handle if WM_INITDIALOG came; this assignment also puts
  // it back to null when the creation failed.
  m_hWnd = w;
  return w;
}

intptr_t CKMDlg::DialogBox(void* instance, const plat::DialogTemplate* tmpl,
                           plat::WindowHandle parent) {
  // Unlike CreateDialog, this does not look at m_hWnd or the template first. The handle reaches
  // the object through StaticDialogProc while the dialog runs.
  m_hInstance = instance;
  return plat::dialog_box(instance, tmpl, parent, &CKMDlg::StaticDialogProc,
                          reinterpret_cast<plat::LParam>(this));
}

intptr_t CKMDlg::DialogBox(void* instance, int templateId, plat::WindowHandle parent) {
  const plat::DialogTemplate* tmpl = FindDialogResource(templateId);
  if (!tmpl) return -1;
  return DialogBox(instance, tmpl, parent);
}

int CKMDlg::EndDialog(intptr_t result) {
  return m_hWnd && plat::end_dialog(m_hWnd, result) ? 1 : 0;
}

intptr_t CKMDlg::DialogProc(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::WM_INITDIALOG:
      return OnInitDialog();
    case plat::WM_COMMAND:
      // The low word of wParam is the control's id and the next 16 bits the notification code:
      // 0x00010002 gives id 2 and code 1.
      return OnCommand(int(wParam & 0xFFFF), int((wParam >> 16) & 0xFFFF), lParam);
    default:
      return 0;
  }
}

int CKMDlg::OnInitDialog() {
  return 1;
}

// 1 means handled. An override should pass the ids it does not know to this one, or OK and Cancel
// no longer close the dialog.
int CKMDlg::OnCommand(int id, int, plat::LParam) {
  if (id == plat::IDOK) {
    OnOK();
    return 1;
  }
  if (id == plat::IDCANCEL) {
    OnCancel();
    return 1;
  }
  return 0;
}

void CKMDlg::OnOK() {
  // The 1 here and the 2 in OnCancel are what a modal DialogBox returns, so callers tell the two
  // buttons apart by them.
  EndDialog(1);
}
void CKMDlg::OnCancel() {
  EndDialog(2);
}

int CKMDlg::GetDlgItemText(int id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied first, so a missing control leaves an empty string and not old contents.
  buffer[0] = 0;
  plat::WindowHandle ctl = GetDlgItem(id);
  if (!ctl) return 0;
  std::string text;
  plat::utf16_to_cp932(plat::get_window_text(ctl), text);
  size_t limit = size_t(size) - 1, n = 0;
  // Advances by whole characters, so a two-byte character is never split: with size 4 the limit is
  // 3, and of two such characters only the first (2 bytes) is copied. A lead byte without its
  // second byte at the end is dropped too.
  while (n < text.size()) {
    size_t step = plat::is_cp932_lead_byte(static_cast<unsigned char>(text[n])) ? 2 : 1;
    if (n + step > limit || n + step > text.size()) break;
    n += step;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return int(n);
}

int CKMDlg::SetDlgItemText(int id, const char* text) {
  plat::WindowHandle ctl = GetDlgItem(id);
  if (!ctl) return 0;
  std::u16string wide;
  // A null text leaves `wide` empty, which clears the control.
  if (text) plat::cp932_to_utf16(text, wide);
  return plat::set_window_text(ctl, wide) ? 1 : 0;
}

// --- COpenFileName -----------------------------------------------------------------------------

namespace {

std::u16string Wide(const char* cp932) {
  std::u16string out;
  if (cp932) plat::cp932_to_utf16(cp932, out);
  return out;
}

}  // namespace

COpenFileName::COpenFileName(bool saveMode) {
  Init(saveMode);
}

COpenFileName::~COpenFileName() {
  delete[] m_largeBuffer;
}

// Resets the whole structure, including the filter and default extension pointers, so SetFilter
// and SetDefExt have to be called after Init, not before. The structure points into this object's
// own buffer and strings.
void COpenFileName::Init(bool saveMode) {
  m_save = saveMode;
  m_ofn = KMOpenFileName{};
  m_ofn.structSize = 76;
  m_path[0] = 0;
  m_ofn.file = m_path;
  m_ofn.maxFile = sizeof m_path;
  m_title = plat::utf8_to_cp932(saveMode ? "名前を付けて保存" : "開く");
  // The pointer is into m_title, so changing that string later requires setting it again; the same
  // holds for m_defExt and m_filter.
  m_ofn.title = m_title.c_str();
  m_ofn.flags = saveMode ? (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_LONGNAMES)
                         : (OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES);
}

void COpenFileName::SetDefExt() {
  m_defExt = ".png";
  m_ofn.defExt = m_defExt.c_str();
}

void COpenFileName::SetFilter() {
  // The image entry only: an entry without a pattern would end the list anyway.
  m_filter = plat::utf8_to_cp932("画像ファイル");
  // The separators are appended one by one because += with a C string stops at its first NUL. The
  // last one forms the empty name that ends the list.
  m_filter.push_back('\0');
  m_filter += "*.png";
  m_filter.push_back('\0');
  m_filter.push_back('\0');
  m_ofn.filter = m_filter.c_str();
  m_ofn.filterIndex = 1;
}

void COpenFileName::SetLargeBuffer(char* buffer, uint32_t size) {
  // The buffer held so far is freed first, so the new one must not be the same block. A null
  // buffer leaves none, with size 0.
  delete[] m_largeBuffer;
  m_largeBuffer = buffer;
  m_largeSize = buffer ? size : 0;
}

// Turns the structure into a request for the platform's dialog and copies the chosen path back
// into m_ofn.file.
int COpenFileName::DoModal() {
  const std::string cwd = plat::current_directory();
  if (m_ofn.flags & OFN_ALLOWMULTISELECT) {
    if (m_largeBuffer && m_largeSize) {
      m_ofn.file = m_largeBuffer;
      m_ofn.maxFile = m_largeSize;
    } else {
      m_ofn.maxFile = std::min<uint32_t>(m_ofn.maxFile, uint32_t(kMaxPath));
    }
  }
  m_ofn.flags |= OFN_EXPLORER | OFN_LONGNAMES;

  plat::FileDialogRequest req;
  req.owner = m_ofn.owner;
  req.save = m_save;
  req.title = Wide(m_ofn.title);
  // Walks the name/pattern pairs, each step passing two strings and their NULs. An empty name or
  // an empty pattern ends the list.
  for (const char* p = m_ofn.filter; p && *p;) {
    const char* pattern = p + std::strlen(p) + 1;
    if (!*pattern) break;
    req.filters.emplace_back(Wide(p), Wide(pattern));
    p = pattern + std::strlen(pattern) + 1;
  }
  req.filter_index = int(m_ofn.filterIndex);
  if (m_ofn.defExt) {
    const char* ext = m_ofn.defExt;
    // The request gets the extension without its dot: ".png" becomes "png".
    if (*ext == '.') ++ext;
    req.default_ext = Wide(ext);
  }
  if (m_ofn.file && m_ofn.maxFile) {
    // The caller can write to this buffer through GetOFN, so its last byte is forced to NUL before
    // it is read as a string.
    m_ofn.file[m_ofn.maxFile - 1] = 0;
    req.initial_name = Wide(m_ofn.file);
  }
  req.overwrite_prompt = (m_ofn.flags & OFN_OVERWRITEPROMPT) != 0;
  req.must_exist = (m_ofn.flags & OFN_FILEMUSTEXIST) != 0;
  req.multi_select = (m_ofn.flags & OFN_ALLOWMULTISELECT) != 0;

  std::optional<std::string> chosen = plat::file_dialog(req);
  int result = 0;
  if (chosen && m_ofn.file && m_ofn.maxFile) {
    std::string path = plat::from_os_path(*chosen);
    // Strictly less, to leave room for the NUL: a maxFile of 10 takes a path of up to 9 bytes. A
    // longer path is not cut; the buffer stays as it was and the result is 0.
    if (path.size() < m_ofn.maxFile) {
      std::memcpy(m_ofn.file, path.c_str(), path.size() + 1);
      result = 1;
    }
  }
  // Done on every outcome, a cancelled dialog included, so that relative paths used afterwards
  // still resolve as before.
  if (plat::current_directory() != cwd) plat::set_current_directory(cwd);
  return result;
}
