// Files and folders over POSIX, with the program-path conversion and the case-insensitive
// component lookup.
#include "platform/fs/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/fs/fs_operations.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace plat {
namespace {

// Carries file operations from program paths to POSIX calls and names back again. A program path
// goes through to_os_path, which undoes the byte escapes, turns separators and lets resolve_case
// find the real spelling on disk; names read from the system return through from_os_path. The two
// name conversions must stay exact inverses, or a listed file could not be opened by its listed
// name. File owns one descriptor, and write_file_atomic hands its data to a ReplacingFile.
// Deleting, renaming and linking first ask fs_internal::begin_operation and do nothing when it
// refuses.
bool exists_os(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Names in one OS folder, sorted, without "." and "..".
std::vector<std::string> os_names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  // A folder that cannot be opened gives the same empty list as an empty one.
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(d);
  // readdir gives no fixed order; sorting makes the case-insensitive choice in resolve_case
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Resolves each component of an OS path that does not exist as written.
std::string resolve_case(const std::string& path) {
  // An exact spelling wins over any other match, and the common case costs a single lstat. A
  // dangling link counts as existing here, since lstat does not follow it.
  if (path.empty() || exists_os(path)) return path;
  std::string out;
  size_t i = 0;
  if (path[0] == '/') {
    out = "/";
    i = 1;
  }
  // Turns false once a component has no match in its folder. Nothing can exist below it, so the
  // remaining components are appended as given without further lookups.
  bool parent_exists = true;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    std::string comp = path.substr(i, slash - i);
    if (!comp.empty()) {
      std::string base = out;
      std::string candidate = base + comp;
      if (parent_exists && comp != "." && comp != ".." && !exists_os(candidate)) {
        parent_exists = false;
        // With both "SAVE" and "Save" on disk, a request for "save" takes "SAVE", because
        // upper-case bytes sort first.
        for (const std::string& n : os_names(base.empty() ? "." : base)) {
          if (ascii_equal_nocase(n, comp)) {
            candidate = base + n;
            parent_exists = true;
            break;
          }
        }
      }
      out = candidate;
    }
    if (slash < path.size()) {
      // Adds a separator only where none stands yet, so "a//b" comes out as "a/b" and the leading
      // "/" is not doubled.
      if (out.empty() || out.back() != '/') out += '/';
    }
    i = slash + 1;
  }
  return out;
}

// Wildcard match over CP932 text: '?' takes one character (two bytes for a double-byte one).
bool wildcard_match(std::string_view pat, std::string_view name) {
  // star_p and star_n remember the latest '*' and where the text it swallows ends. On a mismatch
  // that '*' takes one more character and matching resumes behind it; earlier stars need no retry.
  // For "*.dat" against "a.b.dat", the first '.' matches, 'd' fails on 'b', and the star grows
  // until it covers "a.b".
  size_t p = 0, n = 0, star_p = std::string_view::npos, star_n = 0;
  auto char_len = [&](size_t at) {
    // A lead byte at the very end of the name has no partner and counts as one byte, which keeps n
    // within the name.
    return (at + 1 < name.size() && is_cp932_lead_byte(static_cast<unsigned char>(name[at]))) ? 2u : 1u;
  };
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == '*') {
      star_p = p++;
      star_n = n;
    } else if (p < pat.size() && pat[p] == '?') {
      ++p;
      n += char_len(n);
    } else if (p < pat.size() && ascii_lower(pat[p]) == ascii_lower(name[n])) {
      ++p;
      ++n;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      // The star grows by whole characters, so a retry does not start on the second byte of a
      // double-byte character.
      star_n += char_len(star_n);
      n = star_n;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  // With the name used up, only trailing stars may remain in the pattern; "*" therefore matches an
  // empty name too.
  return p == pat.size();
}

}  // namespace

// OS names are bytes, mostly UTF-8; whatever CP932 cannot hold (a home folder /home/jürgen, a
// name that is not UTF-8 at all) still has to reach the program and come back unchanged, or such
// users could neither install nor save. Each byte of such a sequence travels as one character of
// CP932's user-defined area: byte 0x80 + i is lead 0xF0 + i / 64, trail 0x80 + i % 64 (trails
// outside ASCII, so no escape ever looks like '\' or '/'). OS names holding the private-use
// characters that those codes stand for are escaped byte by byte as well, so the mapping is
// one-to-one both ways.
namespace {

bool is_os_byte_escape(unsigned char lead, unsigned char trail) {
  return (lead == 0xF0 || lead == 0xF1) && trail >= 0x80 && trail <= 0xBF;
}

void append_os_byte_escape(std::string& out, unsigned char byte) {
  // Needs a byte of 0x80 or more. For 0xC3, i is 67, giving 0xF1 0x83; for 0xBC, i is 60, giving
  // 0xF0 0xBC.
  const unsigned i = byte - 0x80u;
  out.push_back(static_cast<char>(0xF0 + i / 64));
  out.push_back(static_cast<char>(0x80 + i % 64));
}

// Length of the well-formed UTF-8 sequence at s[i] (not ASCII), or 0.
size_t utf8_sequence_length(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n;
  uint32_t cp;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  // Rejects overlong forms, surrogates and values past U+10FFFF. 0xE0 0x80 0x80, for instance,
  // decodes to 0, below the three-byte minimum of 0x800, so its bytes are escaped singly.
  const uint32_t min = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// The private-use characters U+E000..U+E757 that CP932's user-defined area maps to.
bool holds_user_defined_area(std::string_view s) {
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    // 0xEE 0x80 0x80 is U+E000. Testing only two bytes takes in whole blocks of 64, up to U+E77F;
    // the few extra characters are simply escaped as well.
    if (static_cast<unsigned char>(s[i]) == 0xEE && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) <= 0x9D)
      return true;
  }
  return false;
}

std::string os_name_to_program_text(std::string_view os) {
  std::string whole = utf8_to_cp932(os);
  // The usual case: the whole name survives the round trip. Names with private-use characters are
  // kept out even if they survive, because their codes would be read back as escaped bytes.
  if (!holds_user_defined_area(os) && cp932_to_utf8(whole) == os) return whole;
  std::string out;
  size_t run = 0;  // start of the ASCII bytes not yet copied
  size_t i = 0;
  while (i < os.size()) {
    if (static_cast<unsigned char>(os[i]) < 0x80) {
      ++i;
      continue;
    }
    // Copies the ASCII stretch before this character; run is moved past the character once it has
    // been handled.
    out.append(os.substr(run, i - run));
    const size_t n = utf8_sequence_length(os, i);
    if (n > 0) {
      const std::string_view ch = os.substr(i, n);
      std::string conv = utf8_to_cp932(ch);
      // Each character must survive the round trip by itself, so a lossy substitute is not
      // accepted. The "ü" of "jürgen", bytes 0xC3 0xBC, becomes 0xF1 0x83 0xF0 0xBC while the
      // other letters stay as they are.
      if (!holds_user_defined_area(ch) && !conv.empty() && cp932_to_utf8(conv) == ch) {
        out += conv;
      } else {
        for (char b : ch) append_os_byte_escape(out, static_cast<unsigned char>(b));
      }
      i += n;
    } else {
      append_os_byte_escape(out, static_cast<unsigned char>(os[i]));
      ++i;
    }
    run = i;
  }
  out.append(os.substr(run));
  return out;
}

std::string program_text_to_os_name(std::string_view text) {
  // Without either lead byte there can be no escape, so the text converts in one go. A hit may
  // still be a trail byte, which the loop below sorts out.
  if (text.find_first_of("\xF0\xF1") == std::string_view::npos) return cp932_to_utf8(text);
  std::string out;
  size_t run = 0;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!is_cp932_lead_byte(c) || i + 1 >= text.size()) {
      ++i;
      continue;
    }
    const unsigned char t = static_cast<unsigned char>(text[i + 1]);
    if (is_os_byte_escape(c, t)) {
      out += cp932_to_utf8(text.substr(run, i - run));
      // Reverses append_os_byte_escape: 0xF1 0x83 gives 0x80 + 64 + 3 = 0xC3. The byte goes out
      // raw, and neighbouring escapes join up into the original sequence again.
      out.push_back(static_cast<char>(0x80 + (c - 0xF0) * 64 + (t - 0x80)));
      run = i + 2;
    }
    // Steps over both bytes of every double-byte character, so a trail byte of 0xF0 or 0xF1 is not
    // taken for the start of an escape.
    i += 2;
  }
  out += cp932_to_utf8(text.substr(run));
  return out;
}

}  // namespace

std::string to_os_path(std::string_view program_path) {
  // CP932 first: a '\' byte may be the second byte of a double-byte character.
  std::string s = program_text_to_os_name(program_path);
  std::replace(s.begin(), s.end(), '\\', '/');
  return resolve_case(s);
}

std::string from_os_path(std::string_view os_path) {
  // The single place where OS names become program text (CP932).
  std::string s = os_name_to_program_text(os_path);
  // '/' is never a trail byte in CP932, so replacing it after the conversion cannot damage a
  // double-byte character.
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

File::~File() {
  close();
}

File::File(File&& other) noexcept : fd_(other.fd_) {
  // The source gives up the descriptor, so that it is closed only once.
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  // Without this test, assigning a file to itself would close its own descriptor.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::open(std::string_view program_path, OpenMode mode) {
  // Any file already open is closed first, so after a failed open the object holds nothing.
  close();
  if (program_path.empty()) return false;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case OpenMode::kWrite:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR;
      break;
    case OpenMode::kAppend:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  std::string p = to_os_path(program_path);
  int fd = ::open(p.c_str(), flags, 0644);
  if (fd < 0) return false;
  struct stat st;
  // POSIX lets a folder be opened for reading, so folders are turned away here, and the descriptor
  // is closed before it reaches fd_.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int64_t File::read(void* buffer, int64_t count) {
  if (fd_ < 0 || count < 0 || (count > 0 && !buffer)) return -1;
  int64_t done = 0;
  char* p = static_cast<char*>(buffer);
  while (done < count) {
    // Large requests go out in pieces of at most INT32_MAX bytes, and the loop also carries on
    // after a short read.
    size_t want = static_cast<size_t>(std::min<int64_t>(count - done, INT32_MAX));
    ssize_t r = ::read(fd_, p + done, want);
    if (r < 0) {
      if (errno == EINTR) continue;
      // Bytes that arrived before the error are still reported; -1 means that none did.
      return done > 0 ? done : -1;
    }
    if (r == 0) break;
    done += r;
  }
  return done;
}

int64_t File::write(const void* buffer, int64_t count) {
  if (fd_ < 0 || count < 0 || (count > 0 && !buffer)) return -1;
  int64_t done = 0;
  const char* p = static_cast<const char*>(buffer);
  while (done < count) {
    size_t want = static_cast<size_t>(std::min<int64_t>(count - done, INT32_MAX));
    ssize_t r = ::write(fd_, p + done, want);
    if (r < 0) {
      if (errno == EINTR) continue;
      // Unlike read, an error gives -1 even when earlier pieces were written, so the file may
      // already hold part of the data.
      return -1;
    }
    done += r;
  }
  return done;
}

int64_t File::seek(int64_t offset, SeekOrigin origin) {
  if (fd_ < 0) return -1;
  int whence = origin == SeekOrigin::kBegin     ? SEEK_SET
               : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                : SEEK_END;
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t File::tell() const {
  if (fd_ < 0) return -1;
  off_t r = ::lseek(fd_, 0, SEEK_CUR);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t File::size() const {
  if (fd_ < 0) return -1;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool File::sync() {
  return fd_ >= 0 && ::fsync(fd_) == 0;
}

bool file_exists(std::string_view program_path) {
  if (program_path.empty()) return false;
  struct stat st;
  // stat follows links, so a dangling link counts as missing here although resolve_case finds it.
  return ::stat(to_os_path(program_path).c_str(), &st) == 0;
}

bool is_directory(std::string_view program_path) {
  if (program_path.empty()) return false;
  struct stat st;
  return ::stat(to_os_path(program_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool delete_file(std::string_view program_path) {
  if (program_path.empty() || !fs_internal::begin_operation()) return false;
  // unlink removes the name itself; when it is a link, the file it points to stays.
  return ::unlink(to_os_path(program_path).c_str()) == 0;
}

bool rename_file(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty() || !fs_internal::begin_operation()) return false;
  // The target is resolved too, so renaming to "SAVE.DAT" replaces an existing "Save.dat" instead
  // of adding a second spelling beside it.
  return ::rename(to_os_path(from).c_str(), to_os_path(to).c_str()) == 0;
}

bool link_file(std::string_view existing, std::string_view name) {
  if (existing.empty() || name.empty() || !fs_internal::begin_operation()) return false;
  // Because the new name is resolved, an existing file that differs only in case makes the call
  // fail as well.
  return ::link(to_os_path(existing).c_str(), to_os_path(name).c_str()) == 0;
}

bool create_directory(std::string_view program_path) {
  if (program_path.empty()) return false;
  std::string p = to_os_path(program_path);
  if (::mkdir(p.c_str(), 0755) == 0) return true;
  struct stat st;
  // errno must be tested before stat runs, since stat may overwrite it. An existing plain file of
  // that name is a failure.
  return errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<DirEntry> list_directory(std::string_view folder, std::string_view pattern) {
  std::vector<DirEntry> out;
  std::string os_folder = folder.empty() ? std::string(".") : to_os_path(folder);
  std::string_view pat = pattern.empty() ? std::string_view("*") : pattern;
  for (const std::string& n : os_names(os_folder)) {
    DirEntry e;
    e.name = from_os_path(n);
    if (!wildcard_match(pat, e.name)) continue;
    struct stat st;
    // Uses the raw OS name, not the converted one, so no lookup is needed to reach the entry.
    std::string full = os_folder + "/" + n;
    // Follows links, so a link to a folder is listed as a folder. When it fails, as for a dangling
    // link, the entry stays in the list with size 0.
    if (::stat(full.c_str(), &st) == 0) {
      e.is_directory = S_ISDIR(st.st_mode);
      e.size = e.is_directory ? 0 : static_cast<int64_t>(st.st_size);
    }
    struct stat own;
    e.is_regular = ::lstat(full.c_str(), &own) == 0 && S_ISREG(own.st_mode);
    out.push_back(std::move(e));
  }
  // os_names sorted by OS bytes; the converted names can fall in a different order.
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

std::string current_directory() {
  std::vector<char> buf(PATH_MAX);
  while (!::getcwd(buf.data(), buf.size())) {
    // ERANGE only means the buffer is too short, so it is doubled and tried again; any other error
    // gives an empty string.
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
  return from_os_path(buf.data());
}

bool set_current_directory(std::string_view program_path) {
  if (program_path.empty()) return false;
  // The working directory belongs to the whole process, so this changes what relative paths mean
  // in every thread.
  return ::chdir(to_os_path(program_path).c_str()) == 0;
}

bool write_file_atomic(std::string_view program_path, const void* data, size_t size) {
  return write_file_atomic(program_path, data, size, nullptr);
}

bool write_file_atomic(std::string_view program_path, const void* data, size_t size,
                       std::string* error, FileFailure* kind) {
  std::string why;
  FileFailure what = FileFailure::other;
  if (program_path.empty() || (size > 0 && !data)) {
    why = "no file name";
  } else {
    ReplacingFile out;
    // On any failure below, out leaves its scope without a commit, which removes the temporary and
    // keeps the old file.
    if (out.open(to_os_path(program_path), &why)) {
      if (!out.write(data, size))
        why = out.failure();
      else if (out.commit(&why))
        return true;
    }
    // Read while out still exists; a refused argument never gets here and keeps
    // FileFailure::other.
    what = out.failure_kind();
  }
  if (error) *error = why;
  if (kind) *kind = what;
  return false;
}

}  // namespace plat
