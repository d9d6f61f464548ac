// The sandbox's folders, its generated install folder and the profile record naming it.
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "tests/support/cursor_file.h"
#include "tests/support/fixture_picture.h"

namespace testenv {

namespace fs = std::filesystem;

namespace {

// The message texts of the generated table; tests compare box texts against these.
const std::pair<const char*, const char*> kMessages[] = {
    {"errSystemError", "Sandbox system error"},
    {"sysWarningCaption", "Sandbox warning"},
    {"sysNotInstalled", "%s is not installed."},
    {"sysNoAvailableLanguage", "No language is available."},
    {"sysLoadSystemConfigFailure", "The configuration could not be read."},
    {"sysLoadTablesFailure", "The resource tables could not be read."},
    {"sysCreateWindowFailure", "The window could not be created."},
    {"sysInitGraphicsFailure", "The graphics could not start."},
    {"sysInitSoundFailure", "The sound could not start."},
    {"sysInitKeyboardFailure", "The keyboard could not start."},
    {"sysInitMouseFailure", "The mouse could not start."},
    {"sysInitInputFailure", "The input could not start."},
    {"sysSwitchDisplayModeWarning", "The desktop is too small; the window is scaled."},
    {"qryYesNo", "Do you want to quit?"},
    {"qryYesNoCaption", "Sandbox question"},
};

// Flat colours of the generated pictures, one each, so that a frame tells them apart.
constexpr uint32_t kChipColour = 0xFF3060C0, kNovelBackColour = 0xFF80C040,
                   kSpCharaColour = 0xFFE0A020;

// All four pixels carry the one colour and no mask flag is set, so the cursor is a flat 2x2 block.
std::string cursor_file(uint32_t argb) {
  const uint32_t px[4] = {argb, argb, argb, argb};
  const bool mask[4] = {false, false, false, false};
  return CursorFile(Dib2x2(px, mask), 2, 2, 0, 0);
}

// The identity's names use backslashes; "QuillonTest\Sandbox Save" becomes "QuillonTest/Sandbox
// Save", two nested folders instead of one with a backslash in its name.
std::string os_relative(std::string program) {
  std::replace(program.begin(), program.end(), '\\', '/');
  return program;
}

}  // namespace

// copy_demo_install reads these same keys back out of a demo's id.ddf, so a key renamed here has
// to be renamed there too.
std::string ddf_text(const InstallIdentity& id) {
  return "TITLE=" + id.title + "\r\nMODE=" + id.mode + "\r\nVER=" + id.version +
         "\r\nREGISTRY=" + id.registryKey + "\r\nSAVEDIR=" + id.saveDirName +
         "\r\nDISPLAY=" + id.displayTitle + "\r\n";
}

// The tool works from file to file, so input and output pass through a temporary folder that goes
// when the function returns. A failed run is recorded as a test failure.
std::string table_bytes(const std::string& kind, const std::string& lines) {
  TempDir tmp;
  write_file(tmp / "in.txt", lines);
  const std::string cmd = shell_quote(tool_path("tables").string()) + " " + kind + " " +
                          shell_quote((tmp / "out").string()) + " " +
                          shell_quote((tmp / "in.txt").string());
  if (run(cmd) != 0) ADD_FAILURE() << cmd << " failed";
  return read_file(tmp / "out");
}

fs::path demo_install_dir() { return binary_dir() / "demo" / "install"; }

// Runs the tool once to list the archive and once more per member, which is why read_built_archive
// keeps the result on disk.
Members read_archive(const fs::path& archive) {
  Members out;
  const std::string fpk = shell_quote(tool_path("fpk").string());
  FILE* list = popen((fpk + " list " + shell_quote(archive.string())).c_str(), "r");
  if (!list) {
    ADD_FAILURE() << "cannot list " << archive;
    return out;
  }
  std::vector<std::string> names;
  char line[1024];
  while (std::fgets(line, sizeof line, list)) {
    std::string name(line);
    // The name is what stands before the first blank or line end, so "a.kg 120" gives "a.kg".
    // Member names must therefore hold no blanks; an empty line yields no name.
    name = name.substr(0, name.find_first_of(" \t\n"));
    if (!name.empty()) names.push_back(name);
  }
  if (pclose(list) != 0) ADD_FAILURE() << "fpk list " << archive << " failed";
  TempDir tmp;
  // Each extraction writes to the same file "m", so it has to be read before the next one starts.
  for (const std::string& name : names) {
    const std::string cmd = fpk + " extract " + shell_quote(archive.string()) + " " +
                            shell_quote(name) + " " + shell_quote((tmp / "m").string());
    if (run(cmd) != 0) ADD_FAILURE() << cmd << " failed";
    out[name] = read_file(tmp / "m");
  }
  return out;
}

namespace {

// Holds an exclusive lock on a file for its lifetime; processes of the suite run side by side.
class FileLock {
 public:
  // flock waits until the present holder lets go. O_CLOEXEC keeps the tools started under the lock
  // from inheriting the descriptor, as an inherited copy would hold the lock after this object
  // closed its own.
  explicit FileLock(const fs::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  // A copy would close the same descriptor a second time, and with it perhaps a file opened since
  // under that number.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

// Names a version of a file: its size and modification time, which a rebuild changes.
std::string file_stamp(const fs::path& file) {
  // The result reads size-seconds.nanoseconds-inode, for example "2048-1700000000.5-77". The inode
  // also tells apart a file replaced by another of equal size and time. A file that cannot be
  // examined gives an empty string, which read_built_archive takes as a reason not to cache.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::string();
  return std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + "-" + std::to_string(st.st_ino);
}

// The cached members of one stamp: "names" lists them one a line, member i is the file "i".
bool read_cached_members(const fs::path& dir, Members* out) {
  std::error_code ec;
  // The list is written after all member files, so without it there is nothing to read. The
  // error_code form turns a missing folder into a plain false.
  if (!fs::is_regular_file(dir / "names", ec)) return false;
  const std::string names = read_file(dir / "names");
  Members members;
  int i = 0;
  // "a\nb\n" takes a from file "0" and b from file "1". The numbers fit because the writer counted
  // through the same sorted map while it built the list.
  for (size_t at = 0, end; (end = names.find('\n', at)) != std::string::npos; at = end + 1) {
    const fs::path f = dir / std::to_string(i++);
    // Members are gathered in a local map, so giving up here leaves *out as the caller had it.
    if (!fs::is_regular_file(f, ec)) return false;
    members[names.substr(at, end - at)] = read_file(f);
  }
  *out = std::move(members);
  return true;
}

}  // namespace

// Looks in the cache without the lock, then again under it, and extracts only when both looks
// fail. The cache folder is the archive's path below the build folder plus its stamp, so a rebuilt
// archive never meets the members of its earlier version.
Members read_built_archive(const fs::path& archive) {
  const fs::path built = binary_dir();
  const fs::path relative = fs::relative(archive, built);
  const std::string stamp = file_stamp(archive);
  // A relative path that begins with ".." leaves the build folder; used below the cache root it
  // would also climb out of its own place there.
  if (relative.empty() || *relative.begin() == ".." || stamp.empty()) return read_archive(archive);
  const fs::path root = built / "tests" / "archive-cache";
  const fs::path folder = root / relative;
  const fs::path dir = folder / stamp;
  Members out;
  if (read_cached_members(dir, &out)) return out;
  // The lock file lives in this folder, and opening it creates the file but not the folder.
  fs::create_directories(root);
  // One process extracts; the others wait for it and read what it wrote.
  FileLock lock(root / ".lock");
  // Another process may have filled the cache while this one waited for the lock.
  if (read_cached_members(dir, &out)) return out;
  out = read_archive(archive);
  // After any failure in the current test, or when the archive changed while it was read, the
  // members may be incomplete or mixed. They go to the caller but not into the shared cache.
  if (::testing::Test::HasFailure() || file_stamp(archive) != stamp) return out;
  std::error_code ec;
  // This also clears a ".part" folder left by a process that stopped midway, so the writes below
  // start from an empty one.
  fs::remove_all(folder, ec);  // earlier builds' versions
  const fs::path part = folder / (stamp + ".part");
  fs::create_directories(part);
  std::string names;
  int i = 0;
  for (const auto& [name, bytes] : out) {
    write_file(part / std::to_string(i++), bytes);
    names += name + "\n";
  }
  // The list written last and the folder renamed whole: a reader sees all members or none.
  write_file(part / "names", names);
  // An error here costs only the cache entry; the caller's members are already in memory.
  fs::rename(part, dir, ec);
  return out;
}

std::map<std::string, std::string> read_tree(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = read_file(e.path());
  }
  return out;
}

// The order matters: the folders come first, and the install is recorded last because copying the
// demo replaces id_, whose registryKey names the record.
Sandbox::Sandbox(Install kind, InstallIdentity id) : id_(std::move(id)) {
  for (const fs::path& p : {install(), config_home(), data_home(), cache_home(), runtime_dir(),
                            profile_dir()})
    fs::create_directories(p);
  // XDG asks for a runtime folder that only its owner can enter, while create_directories leaves
  // the mode to the umask.
  fs::permissions(runtime_dir(), fs::perms::owner_all, fs::perm_options::replace);
  if (kind == Install::generated) write_generated_install();
  if (kind == Install::demo || kind == Install::demo_as_shipped)
    copy_demo_install(kind == Install::demo);
  if (kind != Install::empty) record_install();
}

fs::path Sandbox::save_folder() const { return data_home() / os_relative(id_.saveDirName); }

std::vector<std::pair<std::string, std::string>> Sandbox::environment() const {
  return {{"HOME", home().string()},
          {"XDG_CONFIG_HOME", config_home().string()},
          {"XDG_DATA_HOME", data_home().string()},
          {"XDG_CACHE_HOME", cache_home().string()},
          {"XDG_RUNTIME_DIR", runtime_dir().string()},
          {"QUILLON_PROFILE_DIR", profile_dir().string()}};
}

namespace {

// The variables stand before the command as shell assignments, so they hold for the tool alone and
// leave the test's own environment as it is. They are the ones a game run gets, so both use the
// same profile folder.
void profile_tool(const Sandbox& box, const std::string& args) {
  std::string cmd;
  for (const auto& [name, value] : box.environment()) cmd += name + "=" + shell_quote(value) + " ";
  cmd += shell_quote(tool_path("profile").string()) + " --root user " + args;
  if (run(cmd) != 0) ADD_FAILURE() << cmd << " failed";
}

}  // namespace

void Sandbox::record_install() { record_install(install()); }

void Sandbox::record_install(const std::filesystem::path& folder) {
  // The key reads Software\QuillonTest\Sandbox for the default identity; the quoting keeps the
  // shell from eating its backslashes.
  const std::string key = shell_quote("Software\\" + id_.registryKey);
  profile_tool(*this, "set " + key + " 'Install folder' path " + shell_quote(folder.string()));
  profile_tool(*this, "set " + key + " Type dword 1");
}

void Sandbox::forget_install() {
  std::error_code ec;
  // The whole store file goes, with everything else kept in it, not just the two values
  // record_install sets. A file that is already gone is no error.
  fs::remove(profile_dir() / "user.profile", ec);
}

void Sandbox::set_member(const std::string& archive, const std::string& name,
                         const std::string& bytes) {
  archives_[archive][name] = bytes;
  pack(archive);
}

// The archive is packed again even when it had no such member. An archive name not held so far
// gets an empty member list.
void Sandbox::remove_member(const std::string& archive, const std::string& name) {
  archives_[archive].erase(name);
  pack(archive);
}

namespace {

// For "map.kg" this drops "map_en.kg", "map_ja.kg" and "map_ja_alt.kg"; a name without a dot gets
// the suffix at its end.
void EraseLanguageVariants(Members& members, const std::string& name) {
  const size_t dot = name.rfind('.');
  const std::string base = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot);
  for (const char* code : {"en", "ja", "ja_alt"}) members.erase(base + "_" + code + ext);
}

}  // namespace

void Sandbox::set_sheet(const std::string& archive, const std::string& name,
                        const std::string& bytes) {
  // This changes only the member list in memory; the set_member call after it packs both changes
  // at once.
  EraseLanguageVariants(archives_[archive], name);
  set_member(archive, name, bytes);
}

void Sandbox::remove_sheet(const std::string& archive, const std::string& name) {
  EraseLanguageVariants(archives_[archive], name);
  remove_member(archive, name);
}

// The lookup adds no entry for an unknown archive, and the static empty list gives such a call a
// reference that stays valid.
const Members& Sandbox::members(const std::string& archive) const {
  static const Members kNone;
  auto it = archives_.find(archive);
  return it == archives_.end() ? kNone : it->second;
}

void Sandbox::skip_logos() {
  set_member("data.fpk", "logo.conf", "// no logos: straight to the title\n");
}

void Sandbox::use_query_boxes() {
  // The check avoids needless packing, and keeps remove_member from starting a chip.fpk in an
  // install that has none.
  for (const char* name : {"querychip.kg", "querybase.kg"})
    if (members("chip.fpk").count(name)) remove_member("chip.fpk", name);
}

bool Sandbox::install_scenario(const std::string& source) {
  TempDir work;
  // The source stays outside the output folder, so the loop below picks up only what the tool
  // wrote. A failed build returns before any member has changed.
  const fs::path text = work / "source.scn", out = work / "out";
  testenv::write_file(text, source);
  if (run(shell_quote(tool_path("scenario").string()) + " build -d " + shell_quote(out.string()) +
          " " + shell_quote(text.string()) + " 2>/dev/null") != 0)
    return false;
  for (const auto& e : fs::directory_iterator(out))
    set_member("data.fpk", e.path().filename().string(), read_file(e.path()));
  return true;
}

// The member function hides the free function of the same name, hence the qualified call. The
// member lists are not touched: an archive written this way is overwritten from its list by the
// next set_member.
void Sandbox::write_file(const std::string& name, const std::string& bytes) {
  const fs::path p = install() / name;
  fs::create_directories(p.parent_path());
  testenv::write_file(p, bytes);
}

void Sandbox::remove_file(const std::string& name) {
  // Without this, a later set_member would bring back all the members of the removed archive.
  archives_.erase(name);
  std::error_code ec;
  fs::remove_all(install() / name, ec);
}

std::string Sandbox::message(const std::string& key) const {
  auto it = messages_.find(key);
  if (it == messages_.end()) return std::string();
  // The game shows a written \n as a line break.
  std::string s = it->second;
  // The two characters shrink to one, so the search goes on at the next position, just behind the
  // new line break.
  for (size_t at = s.find("\\n"); at != std::string::npos; at = s.find("\\n", at + 1))
    s.replace(at, 2, "\n");
  return s;
}

// The whole table is written anew from messages_. A line break belongs in the text as a written
// \n, since a real one would split the entry in two.
void Sandbox::set_message(const std::string& key, const std::string& text) {
  messages_[key] = text;
  write_messages();
}

std::map<std::string, std::string> Sandbox::save_files() const { return read_tree(save_folder()); }

fs::path Sandbox::new_run_folder() {
  const fs::path p = root() / "runs" / std::to_string(++runs_);
  fs::create_directories(p);
  return p;
}

// Builds the archive file anew from its member list. The bytes go into numbered files, so a member
// name is never used as a path; the tool gets pairs such as "id.ddf=<folder>/2".
void Sandbox::pack(const std::string& archive) {
  const fs::path src = root() / "packing";
  fs::remove_all(src);
  fs::create_directories(src);
  std::string cmd =
      shell_quote(tool_path("fpk").string()) + " pack " + shell_quote((install() / archive).string());
  int i = 0;
  for (const auto& [name, bytes] : archives_[archive]) {
    const fs::path f = src / std::to_string(i++);
    testenv::write_file(f, bytes);
    cmd += " " + shell_quote(name + "=" + f.string());
  }
  if (run(cmd + " >/dev/null") != 0) ADD_FAILURE() << cmd << " failed";
  fs::remove_all(src);
}

void Sandbox::write_messages() {
  std::string text;
  for (const auto& [key, value] : messages_) text += key + "=" + value + "\n";
  // set_member packs data.fpk, so members put straight into its list before this call reach the
  // file with it.
  set_member("data.fpk", "messages_en.txt", text);
}

namespace {

// KEY=VALUE lines (CR LF or LF) into a map; lines without '=' are skipped.
std::map<std::string, std::string> key_values(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line end still counts.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first '=' divides, so "a=b=c" maps "a" to "b=c". Of two lines with the same key the
    // later one wins.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return out;
}

}  // namespace

// Copies the folder, exchanges cg.fpk if marked backgrounds are wanted, then fills the member
// lists, the identity and the messages from the result, so that later changes start from the
// demo's contents.
void Sandbox::copy_demo_install(bool markedBackgrounds) {
  const fs::path demo = demo_install_dir();
  if (!fs::is_directory(demo)) {
    ADD_FAILURE() << "the demo install folder " << demo << " is not built";
    return;
  }
  fs::copy(demo, install(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  if (markedBackgrounds) {
    const fs::path probe = binary_dir() / "demo" / "probe" / "cg.fpk";
    if (fs::is_regular_file(probe))
      fs::copy_file(probe, install() / "cg.fpk", fs::copy_options::overwrite_existing);
    else
      ADD_FAILURE() << "the tests' backgrounds " << probe << " are not built";
  }
  // Archive names are matched without case, as the game matches them ("CV01.FPK").
  for (const auto& e : fs::directory_iterator(install())) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The members are read from the built originals and not from the copies, because
    // read_built_archive caches only files below the build folder. For cg.fpk that is whichever
    // file was copied above.
    if (ext == ".fpk")
      archives_[e.path().filename().string()] =
          read_built_archive(markedBackgrounds && e.path().filename() == "cg.fpk"
                                 ? binary_dir() / "demo" / "probe" / "cg.fpk"
                                 : demo_install_dir() / e.path().filename());
  }
  // Without an id.ddf the map is empty, and every identity field below becomes an empty string.
  std::map<std::string, std::string> ddf = key_values(members("data.fpk").count("id.ddf")
                                                          ? members("data.fpk").at("id.ddf")
                                                          : std::string());
  id_.title = ddf["TITLE"];
  id_.mode = ddf["MODE"];
  id_.version = ddf["VER"];
  id_.registryKey = ddf["REGISTRY"];
  id_.saveDirName = ddf["SAVEDIR"];
  id_.displayTitle = ddf["DISPLAY"];
  // write_messages replaces the whole table, so without these entries the first set_message would
  // leave the demo with a single text.
  auto m = members("data.fpk").find("messages_en.txt");
  if (m != members("data.fpk").end())
    for (const auto& [key, text] : key_values(m->second)) messages_[key] = text;
}

void Sandbox::write_generated_install() {
  // The members go straight into the list, so the archive is packed once by write_messages and not
  // after each of them.
  Members& data = archives_["data.fpk"];
  data["id.ddf"] = ddf_text(id_);
  data["charaid.tbl"] = table_bytes("chara", "hero\n");
  data["bmp.tbl"] = table_bytes("image", "bg01.kg\n");
  data["se.tbl"] = table_bytes("se", "click.ogg\n");
  data["bgm.tbl"] = table_bytes("bgm", "theme.ogg\n");
  data["movie.tbl"] = table_bytes("movie", "op.mpg\n");
  data["bfx.txt"] = "0, 100, 600, 1180, 120, 16, 64\n";
  // No logos: the logo stage goes straight on to the title.
  data["logo.conf"] = "// no logos\r\n";
  for (const auto& [key, text] : kMessages) messages_[key] = text;
  write_messages();  // packs data.fpk

  set_member("chip.fpk", "MesChip.kg", FixturePicture(256, 256, kChipColour).kg());
  set_member("chip.fpk", "NovelBack.kg", FixturePicture(1280, 720, kNovelBackColour).kg());
  set_member("spchara.fpk", "default.kg", FixturePicture(16, 16, kSpCharaColour).kg());

  // The quit question speaks its system voices; their recordings are the demo's (generated
  // too), taken from its built install folder.
  std::error_code ec;
  // When the demo is not built, the error code makes this an empty loop and the install simply has
  // no voice archives.
  for (const auto& e : fs::directory_iterator(demo_install_dir(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("CV", 0) == 0 && e.path().extension() == ".FPK") {
      fs::copy_file(e.path(), install() / name, fs::copy_options::overwrite_existing);
      // Listing the members here lets a later set_member on a voice archive keep its other
      // recordings.
      archives_[name] = read_built_archive(e.path());
    }
  }
  write_file("languages/en.lang", "name=English\ncode=en\n");
  write_file("Quillon.ini", "[general]\nwindow=true\n");
  write_file("normal.cur", cursor_file(0xFFFFFFFF));
  write_file("push.cur", cursor_file(0xFF808080));
  write_file("cross.cur", cursor_file(0xFF000000));
}

// Searches the members of data.fpk whose names begin with "messages", since messages_ holds the
// English table alone.
bool Sandbox::is_message_text(const std::string& key, const std::string& text) const {
  for (const auto& [name, bytes] : members("data.fpk")) {
    if (name.rfind("messages", 0) != 0) continue;
    for (const auto& [k, v] : key_values(bytes))
      if (k == key && v == text) return true;
  }
  return false;
}

}  // namespace testenv
