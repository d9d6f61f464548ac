// scenario: compiles readable scenario sources into the scenario files (scene tables, command
// lists, texts and their indexes), turns those files back into a source, or checks a source.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/fpk.h"
#include "platform/text/text.h"
#include "tools/common/tool_io.h"
#include "tools/fpk/fpk_writer.h"
#include "tools/scenario/scenario_build.h"
#include "tools/scenario/scenario_dis.h"
#include "tools/scenario/scenario_source.h"

namespace {

// Reads the command line and carries bytes between the disk and the scenario library. build and
// check share one path: the sources are loaded whole, ReadScenario turns them into a Scenario, and
// check ends there while build goes on through BuildMembers to loose files or an archive. dis runs
// the other way, gathering named byte blocks from an archive or folder and printing the source
// that Disassemble makes of them. The helpers here print their own failures, so callers only pass
// a status on: 0 for success, 1 for work that failed, 2 for a command line that cannot be used.
constexpr const char* kUsage =
    "usage: scenario build (-o OUT.fpk [--pack stored|zlc2] | -d DIR) SOURCE...\n"
    "       scenario dis ARCHIVE|DIR\n"
    "       scenario check SOURCE...\n"
    "  build writes, for every act and language, ACT_<act>_<lang>.DAT (and ACT_<act>.DAT when\n"
    "  the act asks for the fallback), ACT_<act>_<lang>.TXD and .PTR, and one <act>SSSS_PP.spt\n"
    "  per part, into an archive (-o) or as plain files into a folder (-d). dis prints a source\n"
    "  that build turns into the same files; check reads the sources and writes nothing.\n"
    "  Errors name FILE:LINE and make the exit status 1; warnings go to standard error too.\n"
    "\n"
    "Source: UTF-8 lines, one statement a line, '#' begins a comment (but #N is an immediate).\n"
    "  languages EN ja ja_alt      the languages; the first is the default (before any act)\n"
    "  autowrap EN                 languages whose lines the engine breaks itself\n"
    "  narrator 90                 character number of a ShowMessage that names none\n"
    "  define NAME NUMBER          a name usable wherever a number is\n"
    "  act A [fallback]            the act of what follows; fallback also writes ACT_A.DAT\n"
    "  part SCENE PART TYPE [PARAM] [CAPTION] -> SUCCESSOR\n"
    "      TYPE plain, choice, passover, map or a number; PARAM the choice's time limit in\n"
    "      seconds or the map type; CAPTION \"text\" [LANG \"text\"]... (at most 79 bytes);\n"
    "      SUCCESSOR end (act Z, scene 9999), or ACT SCENE PART, or ACT SCENE [PART...] with\n"
    "      - for an entry that is not offered (up to ten; the rest are -1). Records are\n"
    "      written in source order, which numbers the read marks.\n"
    "  text ID \"text\" [LANG \"text\"]...  a text of the act by its id\n"
    "  NAME:                       a label: the position of the next command of the part\n"
    "Texts: \"text\" [LANG \"text\"]... [id N], or id N alone for a text of the act defined\n"
    "  elsewhere. Ids are per act and shared by every language; without id a text takes one\n"
    "  more than the highest id defined so far (from 1). A language left out takes the first\n"
    "  language's text, with a warning. In quotes \\\" is a quote, \\\\ a backslash, \\xHH a byte;\n"
    "  any other backslash stays (\\n is the engine's line break).\n"
    "Operands: fN a flag (0..999), acc the accumulator, #N an immediate. Flags: N or fN.\n"
    "Commands (the fields each writes in brackets):\n"
    "  ShowMessage [CHARACTER] [voice N] TEXT   [character, kindA, argument = text id]\n"
    "  question ...                 the same, as the question of a choice part\n"
    "  option TEXT                  Nop whose argument is the text id of a choice caption\n"
    "                               (stored after a ','); one per target, the timeout's too\n"
    "  ShowImage ID [pos N], HideImage ID [pos N]      [argument, kindB]\n"
    "  ChangeKG POS NEWPOS ID|-1    [kindB, valueA, argument]\n"
    "  PlayBridgeMovie ID PICTURE   [argument, valueA]\n"
    "  ChangeBGM ID, PlayBGM ID, PlaySE ID, PlaySELoop ID, PlaySE2 ID, PlayBGCV ID,\n"
    "  SetFCG ID|-1, StartScreenEffect KIND, Wait MS (negative: the player may cut it short)\n"
    "                               [argument]\n"
    "  CrossFadeImage ID, CrossFadeImage2 ID                              [argument]\n"
    "  PlayMovie ID [unskippable]   [argument, kindB: 0 skippable, 1 not]\n"
    "  ChangeBackground KIND PICTURE                                       [argument, valueB]\n"
    "  ShowKGCutIn ID|-1 SLIDE DIRECTION                    [argument, valueA, valueB]\n"
    "  AssignFlag FLAG VALUE        [argument, valueA]\n"
    "  GotoIf CONDITION TARGET TARGET   a flag or acc; labels, positions or -\n"
    "                               [argument, valueA if set, valueB if not]\n"
    "  JumpPartIf CONDITION PART PART   parts as N, - or operands [argument, kindA/valueA,\n"
    "                               kindB/valueB]\n"
    "  SCFUNC mov DEST B, SCFUNC add|sub|mul|div acc A B     [argument, kindA/valueA, kindB/valueB]\n"
    "  SCCOMP eq|lt|gt|le|ge|ne acc A B\n"
    "  PlayVoice CHARACTER VOICE    [character, kindA]\n"
    "  Extended SUBOP [B [A]]       [argument = sub-operation, valueB = B, valueA = A]\n"
    "  FadeOutBGM StopBGM StopSELoop StopSELoop2 CutToWhite CutToBlack CrossFadeToWhite\n"
    "  CrossFadeToBlack EnterName ShowPictureSequence EndScene WaitKGFade Nop Undefined16\n"
    "  Undefined17 Undefined31 Undefined32   (no fields)\n"
    "  raw OPCODE CHARACTER KINDA KINDB VALUEA VALUEB ARGUMENT [RESERVED]  any command, unchecked\n"
    "Extended sub-operations: Random 10, AutoSkipOff 11, StoreAutoSkip 12, RestoreAutoSkip 13,\n"
    "  StartStars 21, StopStars 22, ClearCharacters 30, StopVoice 31, StopBGCV 32, VibrateOn 40,\n"
    "  VibrateOff 41, Jolt 42, LongJolt 43, FadeOutCharacter 44, KnockOut 45, AuraOn 46,\n"
    "  AuraOff 47, StartPetals 50, StopPetals 51, StartWave 52, StopSceneEffect 53,\n"
    "  CutInAnimation 55, SpecialEffectCycling 56, StopSpecialEffect 57, SpecialEffectStill 58,\n"
    "  StartBullet 59, HideMessageWindow 60, ShowMessageWindow 61, NovelMode 62,\n"
    "  ClearNovelPage 63, NovelContinue 64, CounterMark 65, ChangeDate 70, AdvanceDate 71,\n"
    "  SetPlace 72, SetTimeOfDay 73, MessageStyle 74, WindowNotice 75, ExtraButton 76,\n"
    "  Spotlight0..3 80..83, Viewport 85, AnimateViewport 86, SetSystemFlag 90, EndReplay 91,\n"
    "  PresetChoice 92, LeavePreset 93, GetSystemFlag 94, CheckRoutes 100, CheckRoutes2 101,\n"
    "  SpotlightAlt0..3 110..113, VariantSpotlight0..3 114..117, Nothing 120, Decoration 200,\n"
    "  DecorationX 201, DecorationY 202, DecorationScale 203, DecorationRotation 204,\n"
    "  CharacterVoice 500; or the number of any other.\n";

// The constant 1 lets a caller report and return the exit status in one statement. Functions that
// return bool write !Fail(...), which is false.
int Fail(const std::string& why) {
  std::fprintf(stderr, "scenario: %s\n", why.c_str());
  return 1;
}

// Status 2 tells a script that the call itself was wrong, not the input. The text goes to standard
// error, so it never mixes with a source that dis prints.
int UsageError(const std::string& why) {
  std::fprintf(stderr, "scenario: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Keeps the order of the command line and stops at the first file that cannot be read. Files read
// before it stay in out, so the result is usable only when this returns true.
bool ReadSources(const std::vector<std::string>& paths,
                 std::vector<scenariotool::SourceFile>* out) {
  for (const std::string& p : paths) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!tools::read_file(p, &bytes, &error)) {
      Fail(error);
      return false;
    }
    // The path is kept as it was typed, next to the unchanged bytes of the file. No line ends or
    // encodings are converted here.
    out->push_back({p, std::string(bytes.begin(), bytes.end())});
  }
  return true;
}

// The members of an archive in directory order, or of a folder's plain files by name.
bool ReadMembers(const std::string& path, std::vector<scenariotool::Member>* out) {
  // With an error code is_directory does not throw. A path that does not exist counts as no
  // directory and falls through to the archive branch, where opening it reports the failure.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    std::vector<std::string> names;
    // If the folder cannot be opened the iterator starts at its end and the loop body never runs.
    // The check of ec after the loop is what tells this from an empty folder.
    for (const auto& e : std::filesystem::directory_iterator(path, ec))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    if (ec) return !Fail(path + ": " + ec.message());
    // A directory is listed in no promised order, and the order of the members decides the order
    // of the acts in the source. Names compare byte by byte, so ACT_A_EN.DAT comes before
    // ACT_A_ja.DAT because capitals sort first.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      std::vector<uint8_t> bytes;
      std::string error;
      if (!tools::read_file(path + "/" + n, &bytes, &error)) return !Fail(error);
      out->push_back({n, std::move(bytes)});
    }
    return true;
  }
  // Declared before fpk, so it is destroyed after it and stays open for as long as the archive is
  // being read.
  tools::InputFile file;
  std::string why;
  if (!file.open(path, &why)) return !Fail(why);
  CFPK fpk;
  if (!fpk.Create(file.program_path().c_str())) return !Fail(path + ": not an FPK archive");
  for (int32_t i = 0; i < fpk.GetFileCount(); ++i) {
    // The name field is 24 bytes and a name may fill it without a closing zero. The extra zeroed
    // byte ends the string in that case; a shorter name ends at its own zero.
    char name[25] = {};
    std::memcpy(name, fpk.GetEntry(i)->name, 24);
    if (!fpk.OpenEntry(i)) return !Fail(path + ": member " + name + " cannot be opened");
    // The size is that of the entry just opened. A negative one is clamped to 0, since the cast to
    // size_t would turn it into a huge allocation. With size 0 the loop is skipped and the member
    // is kept, empty.
    std::vector<uint8_t> bytes(size_t(std::max(0, fpk.GetFileSize())));
    // A single Read may deliver less than was asked for. With 10 bytes wanted and 4 delivered, the
    // next round asks for 6 at offset 4.
    for (size_t done = 0; done < bytes.size();) {
      const int32_t got = fpk.Read(bytes.data() + done, int32_t(bytes.size() - done));
      // Zero counts as a failure as well as a negative result: done would not advance and the loop
      // would never end.
      if (got <= 0) return !Fail(path + ": member " + name + " cannot be read");
      done += size_t(got);
    }
    fpk.Close();
    // Archive names are CP932, while the rest of the tool works with UTF-8. The conversion comes
    // after the messages above, which show the raw name.
    out->push_back({plat::cp932_to_utf8(name), std::move(bytes)});
  }
  return true;
}

// Arguments are checked before a file is opened, and the sources are read completely before
// anything is written, so a source with errors leaves an existing output untouched. With checkOnly
// the options are not recognised and every argument is taken as a source path.
int Build(int argc, char** argv, bool checkOnly) {
  std::string archive, folder, pack = "stored";
  std::vector<std::string> sources;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (!checkOnly && (a == "-o" || a == "-d" || a == "--pack")) {
      // The next argument is taken as the value whatever it looks like, even if it begins with a
      // dash. When an option is repeated the last value wins.
      if (i + 1 >= argc) return UsageError(a + " takes a value");
      (a == "-o" ? archive : a == "-d" ? folder : pack) = argv[++i];
    } else {
      sources.push_back(a);
    }
  }
  if (sources.empty()) return UsageError("no source given");
  // The two emptiness tests are equal when neither output is given and when both are, so one
  // comparison refuses both cases.
  if (!checkOnly && archive.empty() == folder.empty())
    return UsageError("build writes either an archive (-o) or a folder (-d)");
  // Under check pack still has its default and passes. The folder branch does not look at it, as
  // loose files are written unpacked.
  if (pack != "stored" && pack != "zlc2") return UsageError("--pack takes stored or zlc2");
  std::vector<scenariotool::SourceFile> files;
  if (!ReadSources(sources, &files)) return 1;
  scenariotool::Scenario scenario;
  scenariotool::Diagnostics diag;
  if (!scenariotool::ReadScenario(files, &scenario, &diag)) return 1;
  if (checkOnly) return 0;
  const std::vector<scenariotool::Member> members = scenariotool::BuildMembers(scenario);
  std::string error;
  if (!folder.empty()) {
    // A folder that exists already is no error, and missing parents are created too.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Fail(folder + ": " + ec.message());
    // Files of other names in the folder are left alone. If a write fails, the members written
    // before it remain.
    for (const scenariotool::Member& m : members)
      if (!tools::write_file(folder + "/" + m.name, m.bytes.data(), m.bytes.size(), &error))
        return Fail(error);
    return 0;
  }
  if (std::filesystem::exists(archive)) {
    // Never over a source or anything else that is not an archive.
    tools::InputFile existing;
    // Both objects live only inside this block, so they are gone before the archive is written
    // over the same path.
    CFPK old;
    if (!existing.open(archive, &error) || !old.Create(existing.program_path().c_str()))
      return Fail(archive + ": exists and is not an FPK archive; not replaced");
  }
  std::vector<fpktool::Member> stored;
  for (const scenariotool::Member& m : members) {
    fpktool::Bytes payload;
    // Packing comes first, so the test of the leading bytes concerns stored members only. Its
    // length check keeps memcmp from reading past a member shorter than four bytes.
    if (pack == "zlc2") {
      payload = fpktool::encode_zlc2(m.bytes);
    } else if (m.bytes.size() >= 4 && (std::memcmp(m.bytes.data(), "ZLC2", 4) == 0 ||
                                       std::memcmp(m.bytes.data(), "RLE0", 4) == 0)) {
      // A stored member that begins like a packed one is wrapped so that it reads back as it is.
      const uint32_t n = uint32_t(m.bytes.size());
      // The same length is passed twice because the body after the header is the member's own
      // bytes, unchanged.
      payload = fpktool::rle0_header(n, n, 0);
      payload.insert(payload.end(), m.bytes.begin(), m.bytes.end());
    } else {
      payload = m.bytes;
    }
    stored.push_back({m.name, std::move(payload)});
  }
  // The whole archive is put together in memory, with the members in the order BuildMembers gave
  // them, and only then written in one call.
  const fpktool::Bytes bytes = fpktool::build_archive(stored, fpktool::Layout::kOld, 0);
  if (!tools::write_file(archive, bytes.data(), bytes.size(), &error)) return Fail(error);
  return 0;
}

int Dis(int argc, char** argv) {
  if (argc != 1) return UsageError("dis takes one archive or folder");
  std::vector<scenariotool::Member> members;
  if (!ReadMembers(argv[0], &members)) return 1;
  // The count does not affect the exit status: a source printed with warnings still ends in 0.
  int warnings = 0;
  const std::string source = scenariotool::Disassemble(members, argv[0], &warnings);
  std::fwrite(source.data(), 1, source.size(), stdout);
  // Output is buffered, so a full disk or a closed pipe may show only when the buffer is flushed.
  if (std::fflush(stdout) != 0) return Fail("cannot write the source");
  return 0;
}

}  // namespace

// Help is looked for before the command, goes to standard output and ends in 0, unlike the same
// text after a usage error.
int main(int argc, char** argv) {
  if (tools::wants_help(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2) return UsageError("no command given");
  const std::string command = argv[1];
  // Dropping the program name and the command leaves index 0 at the first real argument. The check
  // of argc above keeps the count from going negative.
  if (command == "build") return Build(argc - 2, argv + 2, false);
  if (command == "check") return Build(argc - 2, argv + 2, true);
  if (command == "dis") return Dis(argc - 2, argv + 2);
  return UsageError("unknown command '" + command + "'");
}
