// CScript: loading the scenario files by name (each skipped when held), finding scene records,
// following successors and handing out commands and texts.
#include "scenario/script.h"

#include <cstdlib>
#include <cstring>

#include "app/quillon.h"
#include "foundation/fpk.h"
#include "platform/text/ascii.h"

namespace {

// Holds one act's scene table and text plus one part's command list, all read from archives, and
// walks a script through them. Load sets a position from scratch, NextCommand steps through the
// list, and GotoNextScene moves to the successor named by the current record. The list, table and
// text loaders empty their held name before reading and set it again only on success, so a failed
// read is retried rather than taken as held. currentScene is an index into sceneTable and loses
// its meaning whenever that table is replaced.
constexpr char kScenarioArchive[] = "data.fpk";

bool SameName(const CKMString& held, const char* name) {
  return plat::ascii_equal_nocase(held.GetString(), name);
}

// Reads exactly size bytes of the open member.
bool ReadExactly(CFPK& fpk, uint8_t* out, uint64_t size) {
  while (size > 0) {
    // Read counts in signed 32 bits, so a request is capped at 1 GiB: 0x60000000 bytes go as
    // 0x40000000 and then 0x20000000.
    const int32_t want = size > 0x40000000u ? 0x40000000 : int32_t(size);
    const int32_t got = fpk.Read(out, want);
    if (got <= 0) return false;
    out += got;
    size -= uint64_t(got);
  }
  return true;
}

bool ReadCount(CFPK& fpk, uint32_t* count) {
  uint8_t word[4];
  if (!ReadExactly(fpk, word, 4)) return false;
  *count = LoadU32(word);
  return true;
}

// A u32 count, then count records of recordBytes each, decoded one by one. A count whose records
// cannot be in the member is refused as short before anything is allocated.
template <typename T, typename Decode>
bool ReadCountedRecords(CFPK& fpk, size_t recordBytes, Decode decode, std::unique_ptr<T[]>* out,
                        uint32_t* count) {
  const int32_t memberSize = fpk.GetFileSize();
  uint32_t n = 0;
  // The check for 4 bytes also keeps the subtraction below from wrapping.
  if (memberSize < 4 || !ReadCount(fpk, &n)) return false;
  // The product needs 64 bits: 0x40000000 records of 8 bytes would wrap to 0 in 32 bits and pass
  // the size check.
  const uint64_t bytes = uint64_t(n) * recordBytes;
  if (bytes > uint64_t(memberSize) - 4) return false;
  std::unique_ptr<T[]> records;
  // A count of 0 is a success that hands back a null array. Bytes left over after the last record
  // are ignored.
  if (n > 0) {
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    if (!ReadExactly(fpk, raw.data(), bytes)) return false;
    records = std::make_unique<T[]>(n);
    for (uint32_t i = 0; i < n; ++i) records[i] = decode(raw.data() + size_t(i) * recordBytes);
  }
  *out = std::move(records);
  *count = n;
  return true;
}

}  // namespace

CScript::CScript(CQuillon& app) : archiveName(kScenarioArchive), language("EN"), app_(app) {}

CScript::~CScript() = default;

void CScript::SetArchive(const char*) {
  archiveName = kScenarioArchive;
}

void CScript::DiscardSceneTable() {
  sceneTable.reset();
  sceneCount = 0;
  loadedSceneTable.Empty();
  // No record of a table that is gone can be current.
  currentScene = -1;
  // The peeked lists are keyed by record index alone, so record 3 of a new table would otherwise
  // be answered with the successors of the old record 3.
  peekedScene = -1;
}

// A linear search in which the first of any duplicates wins. Without a table sceneCount is 0, so
// the result is -1.
int32_t CScript::FindRecord(int32_t act, int32_t scene, int32_t part) const {
  for (int32_t i = 0; i < sceneCount; ++i) {
    const SceneRecord& r = sceneTable[i];
    if (r.act == act && r.scene == scene && r.part == part) return i;
  }
  return -1;
}

bool CScript::LoadSpt(const char* name) {
  // A held list is only rewound, not read again, so changes made through the pointers NextCommand
  // hands out are still in it.
  if (SameName(loadedSpt, name)) {
    cursor = 0;
    return true;
  }
  commandCount = 0;
  cursor = 0;
  commands.reset();
  loadedSpt.Empty();
  // The patch lookup works on a copy, so archiveName goes on naming the scenario archive for later
  // loads.
  CKMString archive = archiveName;
  app_.tables().FindPatchArchive(archive, name);
  CFPK fpk;
  if (!fpk.Create(archive.GetString()) || !fpk.Open(name)) return false;
  uint32_t count = 0;
  if (!ReadCountedRecords(fpk, kScriptCommandBytes, DecodeScriptCommand, &commands, &count)) {
    commands.reset();
    return false;
  }
  commandCount = count;
  loadedSpt = name;
  return true;
}

bool CScript::LoadScene(const char* name) {
  if (SameName(loadedSceneTable, name)) return true;
  // From here a failure leaves no table and no current record, even if another act's table was
  // held before.
  DiscardSceneTable();
  CKMString archive = archiveName;
  app_.tables().FindPatchArchive(archive, name);
  CFPK fpk;
  if (!fpk.Create(archive.GetString()) || !fpk.Open(name)) return false;
  uint32_t count = 0;
  std::unique_ptr<SceneRecord[]> table;
  if (!ReadCountedRecords(fpk, kSceneRecordBytes, DecodeSceneRecord, &table, &count)) {
    return false;
  }
  // A table of more than 2^31 records cannot be in a member, whose size is an i32.
  sceneTable = std::move(table);
  sceneCount = int32_t(count);
  loadedSceneTable = name;
  return true;
}

bool CScript::LoadTextID(int32_t act) {
  char txd[kMemberNameSize], ptr[kMemberNameSize];
  TextName(txd, act, language.GetString());
  TextIndexName(ptr, act, language.GetString());
  if (SameName(loadedText, txd)) return true;
  loadedText.Empty();
  // The index goes together with the old text, since its offsets would point into the wrong block.
  // If the new index fails to load, GetText finds no ids and returns empty strings.
  textIndex.clear();
  CKMString archive = archiveName;
  app_.tables().FindPatchArchive(archive, txd);
  if (!text.LoadFromArchive(txd, archive.GetString())) return false;
  // The index is looked for from the archive the text came from.
  CKMString indexArchive = archive;
  app_.tables().FindPatchArchive(indexArchive, ptr);
  CFPK fpk;
  if (!fpk.Create(indexArchive.GetString()) || !fpk.Open(ptr)) return false;
  const int32_t size = fpk.GetFileSize();
  uint8_t head[kTextIndexHeaderBytes];
  if (size < int32_t(kTextIndexHeaderBytes) || !ReadExactly(fpk, head, sizeof head)) return false;
  const uint32_t count = DecodeTextIndexHeader(head).count;
  if (uint64_t(count) * kTextIndexRecordBytes > uint64_t(size) - kTextIndexHeaderBytes) {
    return false;
  }
  textIndex.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t record[kTextIndexRecordBytes];
    if (!ReadExactly(fpk, record, sizeof record)) {
      textIndex.clear();
      return false;
    }
    textIndex.push_back(DecodeTextIndexRecord(record));
  }
  loadedText = txd;
  return true;
}

// Replaces captions inside the held table, matching records by act, scene and part rather than by
// position. The table is not reallocated, so currentScene and pointers to its records stay valid;
// captions without a matching record are skipped.
bool CScript::UpdateSceneCaption(const char* name) {
  if (SameName(loadedSceneTable, name)) return true;
  // Captions are read from the scenario archive itself, never from a patch.
  CFPK fpk;
  if (!fpk.Create(archiveName.GetString()) || !fpk.Open(name)) return false;
  uint32_t count = 0;
  std::unique_ptr<SceneRecord[]> captions;
  if (!ReadCountedRecords(fpk, kSceneRecordBytes, DecodeSceneRecord, &captions, &count)) {
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const SceneRecord& c = captions[i];
    const int32_t at = FindRecord(c.act, c.scene, c.part);
    if (at >= 0) std::memcpy(sceneTable[at].caption, c.caption, kCaptionBytes);
  }
  // With the caption file's name recorded as held, a later LoadScene for this language keeps the
  // table instead of reading it again.
  loadedSceneTable = name;
  return true;
}

bool CScript::Load(int32_t act, int32_t scene, int32_t part) {
  // A record becomes current only once its commands are held: whatever fails below leaves no
  // current record, so nothing goes on from a part that did not load.
  currentScene = -1;
  char table[kMemberNameSize];
  SceneTableName(table, act, language.GetString());
  if (!LoadScene(table)) {
    // The failed first try has already discarded the held table, so an act that has only the
    // fallback table reads it again on each Load.
    FallbackSceneTableName(table, act);
    if (!LoadScene(table)) {
      app_.errors().ShowByKey("scrReadSceneFailure", static_cast<const char*>(table));
      return false;
    }
  }
  if (!LoadTextID(act)) {
    app_.errors().ShowByKey("scrReadTextFailure", static_cast<const char*>(table));
    return false;
  }
  // The lookup has to follow LoadScene, because the index counts only within the table now held.
  const int32_t at = FindRecord(act, scene, part);
  if (at < 0) {
    app_.errors().ShowByKey("scrInvalidSceneNo", ActLetter(act), scene, part);
    return false;
  }
  char spt[kMemberNameSize];
  CommandListName(spt, act, scene, part);
  if (!LoadSpt(spt)) {
    app_.errors().ShowByKey("scrReadSPTFailure", static_cast<const char*>(spt));
    return false;
  }
  currentScene = at;
  return true;
}

int CScript::GotoNextScene() {
  if (currentScene < 0) return -1;
  const SceneRecord current = sceneTable[currentScene];
  if (current.nextAct == kRouteEndAct && current.nextScene == kRouteEndScene) return 0;
  // Only the first successor is followed here, also for a choice or a map.
  const int32_t act = current.nextAct, scene = current.nextScene, part = current.nextParts[0];
  // Another act needs its own table and text, hence the full Load. The new part's type is not
  // reported on this path: a choice entered from another act gives 1, not 2.
  if (act != current.act) return Load(act, scene, part) ? 1 : 0;
  // Cleared until the new commands are held, so after a failure below the next call returns -1 at
  // once.
  currentScene = -1;
  const int32_t at = FindRecord(act, scene, part);
  if (at < 0) {
    app_.errors().ShowByKey("scrInvalidSceneNo", act, scene, part);
    return -1;
  }
  char spt[kMemberNameSize];
  CommandListName(spt, act, scene, part);
  if (!LoadSpt(spt)) {
    app_.errors().ShowByKey("scrReadSPTFailure", static_cast<const char*>(spt));
    return -1;
  }
  currentScene = at;
  switch (sceneTable[at].type) {
    case kPartPlain:
      return 1;
    case kPartChoice:
      return 2;
    case kPartPassover:
      return 4;
    case kPartMap:
      return 3;
    // An unlisted type gives the same 0 as the end of the route, although its part is loaded and
    // current by now.
    default:
      return 0;
  }
}

const std::vector<std::vector<ScriptCommand>>& CScript::PeekNextPartCommands() {
  if (currentScene < 0) {
    peekedParts.clear();
    return peekedParts;
  }
  if (peekedScene == currentScene) return peekedParts;
  // Marked as read before any file is opened, so lists that fail to load are not tried again while
  // this record stays current.
  peekedScene = currentScene;
  peekedParts.clear();
  const SceneRecord& current = sceneTable[currentScene];
  if (current.nextAct == kRouteEndAct && current.nextScene == kRouteEndScene) return peekedParts;
  for (int i = 0; i < kNextPartCount; ++i) {
    // A map's destinations are its places, some left out; any other list ends at the first -1.
    if (current.nextParts[i] == -1) {
      if (current.type == kPartMap) continue;
      break;
    }
    char spt[kMemberNameSize];
    CommandListName(spt, current.nextAct, current.nextScene, current.nextParts[i]);
    CKMString archive = archiveName;
    app_.tables().FindPatchArchive(archive, spt);
    CFPK fpk;
    std::unique_ptr<ScriptCommand[]> commands;
    uint32_t count = 0;
    if (!fpk.Create(archive.GetString()) || !fpk.Open(spt) ||
        !ReadCountedRecords(fpk, kScriptCommandBytes, DecodeScriptCommand, &commands, &count))
      continue;
    // Skipped parts leave no gap, so a position in the result is not an index into nextParts: if
    // the first part is unreadable, the second lands at 0.
    peekedParts.emplace_back(commands.get(), commands.get() + count);
  }
  return peekedParts;
}

// The cursor names the next command, so the one just handed out sits at cursor - 1, where
// GetCurrentCommand looks. The pointer holds until LoadSpt replaces the list.
ScriptCommand* CScript::NextCommand() {
  // A jump may have put the cursor anywhere, also below 0.
  if (cursor < 0 || uint32_t(cursor) >= commandCount) return nullptr;
  return &commands[uint32_t(cursor++)];
}

bool CScript::Rewind() {
  cursor = 0;
  return true;
}

// Any value is accepted here; NextCommand and GetCurrentCommand check the range when they use it.
void CScript::SetCursor(int32_t index) {
  cursor = index;
}

ScriptCommand* CScript::GetCurrentCommand() {
  // Computed in 64 bits because the lowest int32 cursor minus 1 would overflow. With the cursor at
  // 0 nothing has been handed out and the result is null.
  const int64_t at = int64_t(cursor) - 1;
  if (at < 0 || at >= int64_t(commandCount)) return nullptr;
  return &commands[size_t(at)];
}

SceneRecord* CScript::GetCurrentScene() {
  return currentScene < 0 ? nullptr : &sceneTable[currentScene];
}

int CScript::GetGlobalSceneNo() const {
  if (currentScene < 0) return -1;
  const int32_t base = ActBase(sceneTable[currentScene].act);
  return base < 0 ? -1 : base + currentScene;
}

CKMStringU CScript::GetText(uint32_t id) const {
  for (const TextIndexRecord& r : textIndex) {
    if (r.id != id) continue;
    // A record reaching past the block names no text.
    if (uint64_t(r.offset) + r.length > uint64_t(text.GetLength())) return CKMStringU();
    // The copy supplies the terminator the conversion needs, as the block need not have one after
    // the text.
    const std::string bytes(text.GetString() + r.offset, r.length);
    char16_t* wide = MultiByteToWide(bytes.c_str(), kCodePageUtf8);
    if (!wide) return CKMStringU();
    CKMStringU result(wide);
    std::free(wide);
    return result;
  }
  return CKMStringU();
}

bool CScript::SetLanguage(const CKMString& code) {
  language = code;
  // Without a table only the code is stored, and the next Load builds its file names from it.
  if (!sceneTable || sceneCount <= 0) return true;
  const int32_t act = sceneTable[0].act;
  char name[kMemberNameSize];
  SceneTableName(name, act, language.GetString());
  if (!UpdateSceneCaption(name)) {
    FallbackSceneTableName(name, act);
    UpdateSceneCaption(name);
  }
  // Captions and text are swapped while currentScene and the cursor stay put, so the script goes
  // on from the same command. The result is true even when either file cannot be read.
  loadedText.Empty();
  LoadTextID(act);
  return true;
}

bool CScript::GetPosition(ScriptPosition* out) const {
  if (currentScene < 0 || !out) return false;
  const SceneRecord& r = sceneTable[currentScene];
  out->act = r.act;
  out->scene = r.scene;
  out->part = r.part;
  // This is the next command to run, not the one handed out last.
  out->commandIndex = cursor;
  std::memcpy(out->caption, r.caption, sizeof out->caption);
  out->caption[sizeof out->caption - 1] = 0;
  return true;
}

CScript& AttachScript(CQuillon& app) {
  auto owned = std::make_unique<CScript>(app);
  CScript& script = *owned;
  app.script = std::move(owned);
  // The services capture the object by reference, so they may be called only while app.script
  // still owns this one.
  app.services.scriptPosition = [&script](ScriptPosition* out) { return script.GetPosition(out); };
  app.services.loadScript = [&script](int32_t act, int32_t scene, int32_t part) {
    return script.Load(act, scene, part);
  };
  // To restore a position this must follow loadScript, since loading a part sets the cursor to 0.
  app.services.setCommandIndex = [&script](int32_t index) { script.SetCursor(index); };
  return script;
}

CScript* GetScript(CQuillon& app) {
  // The cast also gives null when app.script holds some other kind of ScriptData.
  return dynamic_cast<CScript*>(app.script.get());
}
