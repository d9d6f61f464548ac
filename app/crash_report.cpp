// The crash report writer. Everything it needs is prepared beforehand into static buffers: once
// a fault has happened it only formats into stack buffers and writes, without the heap or locks.
#include "app/crash_report.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/system_error.h"
#include "foundation/format.h"
#include "platform/dialog/dialog.h"
#include "platform/fs/fs.h"
#include "platform/shell/shell.h"
#include "platform/text/text.h"

namespace {

// Keeps the box above every window until it is answered.
constexpr uint32_t kSystemModal = 0x00001000;
constexpr char kProductVersion[] = "1.0.0.0";

char g_path[4096] = "DUVARURIDAZOdump.txt";
// The box's words, in the locale's language (the message table may be what broke).
const char* g_crashText = "";
const char* g_crashCaption = "";
char g_title[256] = "";
int g_file = -1;

// Length of text cut to at most limit bytes without splitting a UTF-8 character.
size_t CutUtf8(const char* text, size_t limit) {
  size_t n = std::strlen(text);
  if (n <= limit) return n;
  n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// One line of the report, built in a 256-byte stack buffer; output beyond it is cut.
class Line {
 public:
  Line& Text(const char* s) {
    while (*s && m_len < sizeof m_buf - 1) m_buf[m_len++] = *s++;
    return *this;
  }
  Line& Text(const char* s, size_t n) {
    for (size_t i = 0; i < n && m_len < sizeof m_buf - 1; ++i) m_buf[m_len++] = s[i];
    return *this;
  }
  Line& Hex(uint64_t v, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0 && m_len < sizeof m_buf - 1; --i) {
      m_buf[m_len++] = kDigits[(v >> (4 * i)) & 0xF];
    }
    return *this;
  }
  Line& Dec(int v, int digits) {
    char d[12];
    for (int i = digits - 1; i >= 0; --i) {
      d[i] = char('0' + v % 10);
      v /= 10;
    }
    return Text(d, size_t(digits));
  }
  void Write() const { plat::fault_safe_write(g_file, m_buf, m_len); }

 private:
  char m_buf[256];
  size_t m_len = 0;
};

void WriteText(const char* s) {
  plat::fault_safe_write(g_file, s, std::strlen(s));
}

void OnFault(const plat::FaultContext& context, void*) {
  // "<title> ver <version>", at most 255 bytes like every formatted line.
  char line[256];
  size_t n = CutUtf8(g_title, 255);
  std::memcpy(line, g_title, n);
  for (const char* p = " ver "; *p && n < 255; ++p) line[n++] = *p;
  for (const char* p = kProductVersion; *p && n < 255; ++p) line[n++] = *p;
  line[n] = 0;
  CrashReport::Open(line);
  CrashReport::WriteContext(context);
  CrashReport::Close();
}

}  // namespace

void CrashReport::Prepare() {
  g_crashText = BuiltInMessage("sysCrashStopped");
  g_crashCaption = BuiltInMessage("sysCrashCaption");
  std::string folder = plat::known_folder(plat::KnownFolder::documents);
  if (folder.empty()) folder = plat::known_folder(plat::KnownFolder::desktop);
  std::string path = kFileName;
  if (!folder.empty()) path = plat::to_os_path(folder) + "/" + kFileName;
  if (path.size() >= sizeof g_path) path = kFileName;
  std::memcpy(g_path, path.c_str(), path.size() + 1);
}

void CrashReport::SetDisplayTitle(const char* title) {
  const std::string utf8 = plat::cp932_to_utf8(title ? title : "");
  const size_t n = CutUtf8(utf8.c_str(), sizeof g_title - 1);
  std::memcpy(g_title, utf8.c_str(), n);
  g_title[n] = 0;
}

const char* CrashReport::GetDisplayTitle() {
  return g_title;
}

const char* CrashReport::GetPath() {
  return g_path;
}

void CrashReport::Open(const char* applicationLine) {
  g_file = plat::fault_safe_open_append(g_path);
  if (g_file < 0) return;
  const plat::WallClock t = plat::fault_safe_local_time();
  Line header;
  header.Text("============================= ")
      .Dec(t.year % 100, 2)
      .Text("/")
      .Dec(t.month, 2)
      .Text("/")
      .Dec(t.day, 2)
      .Text(" ")
      .Dec(t.hour, 2)
      .Text(":")
      .Dec(t.minute, 2)
      .Text(":")
      .Dec(t.second, 2)
      .Text(".")
      .Dec(t.millisecond, 3)
      .Text(" ");
  header.Write();
  Line app;
  app.Text(applicationLine ? applicationLine : "");
  app.Write();
  WriteText("\r\n");
}

void CrashReport::WriteContext(const plat::FaultContext& c) {
  if (g_file < 0) return;
  Line regs;
  const struct {
    const char* name;
    uint64_t value;
  } kRegs[] = {{"rax=", c.rax}, {"rbx=", c.rbx}, {"rcx=", c.rcx}, {"rdx=", c.rdx}, {"rsi=", c.rsi},
               {"rdi=", c.rdi}, {"rbp=", c.rbp}, {"rsp=", c.rsp}, {"rip=", c.rip}};
  for (size_t i = 0; i < sizeof kRegs / sizeof kRegs[0]; ++i) {
    regs.Text(i ? " " : "").Text(kRegs[i].name).Hex(kRegs[i].value, 16);
  }
  regs.Text("\r\n").Write();

  WriteText("Stack Dump\r\n");
  uint64_t words[12];
  uintptr_t sp = uintptr_t(c.rsp);
  for (int row = 0; row < 8; ++row, sp += 64) {
    if (!plat::fault_safe_read(words, reinterpret_cast<const void*>(sp), 64)) break;
    Line l;
    for (int i = 0; i < 8; ++i) l.Text(i ? " " : "").Hex(words[i], 16);
    l.Text("\r\n").Write();
  }

  {
    static const char* const kColumns[] = {"FramePtr", "ReturnAd", "Param#01", "Param#02",
                                           "Param#03", "Param#04", "Param#05", "Param#06",
                                           "Param#07", "Param#08", "Param#09", "Param#10"};
    Line h;
    for (const char* col : kColumns) {
      h.Text(col).Text("         ");  // eight more columns: the words are 16 digits wide
    }
    h.Text("MachineCode\r\n").Write();
  }

  uintptr_t frame = uintptr_t(c.rbp);
  for (int i = 0; i < 80; ++i) {
    if (!plat::fault_safe_read(words, reinterpret_cast<const void*>(frame), sizeof words)) break;
    Line l;
    for (uint64_t w : words) l.Hex(w, 16).Text(" ");
    uint8_t code[8];
    if (plat::fault_safe_read(code, reinterpret_cast<const void*>(uintptr_t(words[1])), 8)) {
      for (int k = 0; k < 8; ++k) l.Text(k ? " " : "").Hex(code[k], 2);
    }
    l.Text("\r\n").Write();
    frame = uintptr_t(words[0]);
  }
  WriteText("\r\n");
}

void CrashReport::Close() {
  if (g_file < 0) return;
  WriteText("\r\n\r\n");
  plat::fault_safe_close(g_file);
  g_file = -1;
}

int RunWithCrashGuard(int (*body)(void*), void* arg) {
  CrashReport::Prepare();
  bool faulted = false;
  const int result = plat::run_fault_guarded(body, arg, OnFault, nullptr, &faulted);
  if (!faulted) return result;
  // Formatted with room to spare, then cut to 255 bytes at a character boundary.
  char text[1024];
  FormatString(text, sizeof text, g_crashText, g_title, CrashReport::kFileName);
  text[CutUtf8(text, 255)] = 0;
  plat::message_box_utf8(nullptr, text, g_crashCaption, plat::MB_ICONHAND | kSystemModal);
  // The draw and sound threads still run: destructors at exit would pull their objects away
  // and could fault again, hiding this report behind a second one. The process ends here.
  std::_Exit(0);
}
