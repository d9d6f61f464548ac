// A private world for one game run or several: an install folder, the profile record that
// names it, a fresh home with its XDG folders, and the save folder the game makes in it.
//
// Everything lives below one new temporary folder that is removed with the object; the real
// HOME is never touched. The sandbox keeps its state between runs, so a second run over the
// same sandbox sees what the first one saved.
//
//   testenv::Sandbox box;                          // generated install folder, recorded
//   box.remove_member("data.fpk", "bmp.tbl");      // break one input
//   testenv::GameRun run(box); ...                 // see game_run.h
//
// The generated install folder holds what start-up reads: "data.fpk" (id.ddf, the message
// table of the one language "en", the five resource tables, a logo list without logos),
// "Quillon.ini", "languages/en.lang", the three cursors, "chip.fpk" and "spchara.fpk" with flat-coloured
// pictures, and the system voices' archives "CV*.FPK" of the built demo. Its message texts are known to the test through message(). A copy of the demo's
// install folder is read back the same way: its archives' members, identity and messages.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_env.h"

namespace testenv {

// What the generated install folder says about itself in its id.ddf.
struct InstallIdentity {
  std::string title = "DUVARURIDAZO";
  std::string mode = "RETAIN";
  std::string version = "1.00";
  std::string registryKey = "QuillonTest\\Sandbox";  // below Software\ in the profile store
  std::string saveDirName = "QuillonTest\\Sandbox Save";
  std::string displayTitle = "Sandbox Game";
};

using Members = std::map<std::string, std::string>;  // archive member name -> bytes

class Sandbox {
 public:
  enum class Install {
    generated,  // the small install folder described above, recorded in the profile store
    demo,       // a copy of the demo game's install folder built with the project, recorded,
                // whose first three backgrounds carry a flat top band of their own colour, so
                // that a pixel of a frame tells which one is shown
    demo_as_shipped,  // the same copy with the game's own backgrounds, as a player gets them
    empty,      // an empty install folder, not recorded
  };
  explicit Sandbox(Install kind = Install::generated, InstallIdentity id = {});
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& root() const { return tmp_.path(); }
  std::filesystem::path install() const { return root() / "install"; }
  std::filesystem::path home() const { return root() / "home"; }
  std::filesystem::path config_home() const { return home() / ".config"; }
  std::filesystem::path data_home() const { return home() / ".local" / "share"; }
  std::filesystem::path cache_home() const { return home() / ".cache"; }
  std::filesystem::path runtime_dir() const { return root() / "run"; }  // holds the instance lock
  std::filesystem::path profile_dir() const { return root() / "profile"; }
  // Where the game keeps system.dat and the saves: the data folder and the id.ddf's SAVEDIR.
  std::filesystem::path save_folder() const;
  const InstallIdentity& identity() const { return id_; }

  // The variables a run over this sandbox gets (HOME, XDG_*, QUILLON_PROFILE_DIR); a game run
  // starts from an otherwise empty environment, an in-process game sets them while it lives.
  std::vector<std::pair<std::string, std::string>> environment() const;

  // The profile record "Software\<registryKey>": "Install folder" and "Type" (current user).
  void record_install();
  void record_install(const std::filesystem::path& folder);  // any folder, there or not
  void forget_install();

  // Archives of the install folder, kept as member lists and packed with the fpk tool again on
  // every change. Changing a member of an archive the sandbox did not write starts a new one.
  void set_member(const std::string& archive, const std::string& name, const std::string& bytes);
  void remove_member(const std::string& archive, const std::string& name);
  const Members& members(const std::string& archive) const;
  // A picture the game looks up in its language first ("map.kg" as "map_ja.kg" and
  // "map_ja_alt.kg" under Japanese): set, or removed, under its own name with its language
  // variants taken out, so that every language shows it.
  void set_sheet(const std::string& archive, const std::string& name, const std::string& bytes);
  void remove_sheet(const std::string& archive, const std::string& name);
  // The demo's logos left out, so that a run comes to the title at once.
  void skip_logos();
  // The pictures of the demo's question panel left out, so that every question comes as its
  // yes/no box.
  void use_query_boxes();
  // A scenario source compiled by the scenario tool (its warnings left out of the log), its
  // files put into data.fpk; false when the tool fails.
  bool install_scenario(const std::string& source);
  // A loose file of the install folder (a relative path); remove_file also takes an archive.
  void write_file(const std::string& name, const std::string& bytes);
  void remove_file(const std::string& name);

  // The install's message table ("en"): the text of a key as a box shows it, UTF-8, a written
  // \n as a line break (empty for a key it lacks).
  std::string message(const std::string& key) const;
  void set_message(const std::string& key, const std::string& text);
  // Whether a box's text is the text of the key in one of the install's message tables (a run
  // speaks the language the locale or an earlier run chose).
  bool is_message_text(const std::string& key, const std::string& text) const;

  // The save folder's files, relative path -> bytes (empty when there is none).
  std::map<std::string, std::string> save_files() const;

  // A new folder for one run's own files: runs/1, runs/2...
  std::filesystem::path new_run_folder();

 private:
  void write_generated_install();
  void copy_demo_install(bool markedBackgrounds);
  void pack(const std::string& archive);
  void write_messages();

  TempDir tmp_;
  InstallIdentity id_;
  std::map<std::string, Members> archives_;
  std::map<std::string, std::string> messages_;
  int runs_ = 0;
};

// The id.ddf text for an identity, with the line ends the game's files use.
std::string ddf_text(const InstallIdentity& id);
// Bytes written by a built tool: tables KIND from LF-separated lines.
std::string table_bytes(const std::string& kind, const std::string& lines);

// The built demo game's install folder.
std::filesystem::path demo_install_dir();
// The members of an archive file, read with the fpk tool.
Members read_archive(const std::filesystem::path& archive);
// The same for an archive the build made (below the build folder), which no test changes: its
// members are extracted once per version of the file into a folder below the build folder that
// the suite's processes share. Any other archive is read as read_archive reads it.
Members read_built_archive(const std::filesystem::path& archive);

// Every file below a folder, relative path -> bytes.
std::map<std::string, std::string> read_tree(const std::filesystem::path& folder);

}  // namespace testenv
