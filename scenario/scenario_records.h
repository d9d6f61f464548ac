// The records of the scenario files (scene tables, command lists, text indexes), their
// little-endian decoding, the act letters and base numbers and the member-name patterns.
#pragma once

#include <cstddef>
#include <cstdint>

// Acts 0..25 are named "A".."Z".
constexpr int32_t kActCount = 26;
// A successor of act 25, scene 9999 ends the route.
constexpr int32_t kRouteEndAct = 25;
constexpr int32_t kRouteEndScene = 9999;
constexpr int kNextPartCount = 10;
constexpr int kCaptionBytes = 80;
// Member names are at most 23 characters (the archive's name field).
constexpr size_t kMemberNameSize = 24;

// Part types of a scene record.
enum ScenePartType : int32_t {
  kPartPlain = 0,
  kPartChoice = 1,
  kPartPassover = 2,  // passed over by succession inside its act
  kPartMap = 3,
};

// One record of a scene table, 156 bytes in the file.
struct SceneRecord {
  char caption[kCaptionBytes];  // NUL-terminated UTF-8, at most 79 bytes
  uint8_t reserved[8];
  int32_t act;
  int32_t scene;
  int32_t part;
  int32_t type;
  int32_t parameter;  // choice: seconds of the time limit (0 untimed); map: the map type
  int32_t nextAct;
  int32_t nextScene;
  int32_t nextParts[kNextPartCount];  // ended by the first -1
};
constexpr size_t kSceneRecordBytes = 156;

// One command of a command list, 32 bytes in the file.
struct ScriptCommand {
  uint32_t opcode;
  int32_t character;
  int32_t kindA;
  int32_t kindB;
  int32_t valueA;
  int32_t valueB;
  uint32_t reserved;
  int32_t argument;
};
constexpr size_t kScriptCommandBytes = 32;

// The 16-byte head of a text index; only the count is read.
struct TextIndexHeader {
  uint32_t unused0;
  uint32_t count;
  uint8_t unused1[8];
};
constexpr size_t kTextIndexHeaderBytes = 16;

// One text of the act's text block: its id, byte offset and byte length.
struct TextIndexRecord {
  uint32_t id;
  uint32_t offset;
  uint32_t length;
};
constexpr size_t kTextIndexRecordBytes = 12;

// An operand of a command: a flag (0..999, -1 the accumulator) or an immediate number.
enum ScriptOperandKind : int32_t { kOperandFlag = 0, kOperandImmediate = 1 };
constexpr int32_t kAccumulatorOperand = -1;
struct ScriptOperand {
  int32_t kind;
  int32_t value;
};

// Field-by-field decoding of the file bytes (kSceneRecordBytes, kScriptCommandBytes...).
uint32_t LoadU32(const uint8_t* p);
SceneRecord DecodeSceneRecord(const uint8_t* p);
ScriptCommand DecodeScriptCommand(const uint8_t* p);
TextIndexHeader DecodeTextIndexHeader(const uint8_t* p);
TextIndexRecord DecodeTextIndexRecord(const uint8_t* p);

// "A" + act; any act, also one outside 0..25, gives the byte that pattern makes.
char ActLetter(int32_t act);
// The base of the act's global scene numbers; -1 for an act outside 0..25.
int32_t ActBase(int32_t act);

// Member names into buffers of at least kMemberNameSize bytes, cut at 23 characters.
// "ACT_%c_%s.DAT"; "ACT_%c.DAT"; "%c%04d_%02d.spt"; "ACT_%c_%s" + ".TXD" / ".PTR".
void SceneTableName(char* out, int32_t act, const char* language);
void FallbackSceneTableName(char* out, int32_t act);
void CommandListName(char* out, int32_t act, int32_t scene, int32_t part);
void TextName(char* out, int32_t act, const char* language);
void TextIndexName(char* out, int32_t act, const char* language);
