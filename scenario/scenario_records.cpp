// Decoding of the scenario records and the member names of the scenario files.
#include "scenario/scenario_records.h"

#include <cstring>

#include "foundation/format.h"

namespace {

int32_t LoadI32(const uint8_t* p) {
  return static_cast<int32_t>(LoadU32(p));
}

// Base numbers of the acts' global scene numbers; "W" keeps its own below the later letters.
constexpr int32_t kActBases[kActCount] = {0,    200,  300,  500,  600,  800,  900,
                                          1000, 1100, 1200, 1800, 1800, 1800, 1800,
                                          1800, 1800, 1800, 1800, 1800, 1800, 1800,
                                          1800, 1300, 1800, 1800, 1800};

}  // namespace

uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

SceneRecord DecodeSceneRecord(const uint8_t* p) {
  SceneRecord r;
  std::memcpy(r.caption, p, kCaptionBytes);
  // A caption that fills its field is cut so that it stays a terminated text.
  r.caption[kCaptionBytes - 1] = 0;
  std::memcpy(r.reserved, p + 80, sizeof r.reserved);
  r.act = LoadI32(p + 88);
  r.scene = LoadI32(p + 92);
  r.part = LoadI32(p + 96);
  r.type = LoadI32(p + 100);
  r.parameter = LoadI32(p + 104);
  r.nextAct = LoadI32(p + 108);
  r.nextScene = LoadI32(p + 112);
  for (int i = 0; i < kNextPartCount; ++i) r.nextParts[i] = LoadI32(p + 116 + 4 * i);
  return r;
}

ScriptCommand DecodeScriptCommand(const uint8_t* p) {
  ScriptCommand c;
  c.opcode = LoadU32(p);
  c.character = LoadI32(p + 4);
  c.kindA = LoadI32(p + 8);
  c.kindB = LoadI32(p + 12);
  c.valueA = LoadI32(p + 16);
  c.valueB = LoadI32(p + 20);
  c.reserved = LoadU32(p + 24);
  c.argument = LoadI32(p + 28);
  return c;
}

TextIndexHeader DecodeTextIndexHeader(const uint8_t* p) {
  TextIndexHeader h;
  h.unused0 = LoadU32(p);
  h.count = LoadU32(p + 4);
  std::memcpy(h.unused1, p + 8, sizeof h.unused1);
  return h;
}

TextIndexRecord DecodeTextIndexRecord(const uint8_t* p) {
  return TextIndexRecord{LoadU32(p), LoadU32(p + 4), LoadU32(p + 8)};
}

char ActLetter(int32_t act) {
  // Unsigned arithmetic: a damaged act number must not overflow on its way to a letter.
  return static_cast<char>(static_cast<uint8_t>(uint32_t('A') + static_cast<uint32_t>(act)));
}

int32_t ActBase(int32_t act) {
  if (act < 0 || act >= kActCount) return -1;
  return kActBases[act];
}

void SceneTableName(char* out, int32_t act, const char* language) {
  FormatString(out, kMemberNameSize, "ACT_%c_%s.DAT", ActLetter(act), language ? language : "");
}

void FallbackSceneTableName(char* out, int32_t act) {
  FormatString(out, kMemberNameSize, "ACT_%c.DAT", ActLetter(act));
}

void CommandListName(char* out, int32_t act, int32_t scene, int32_t part) {
  FormatString(out, kMemberNameSize, "%c%04d_%02d.spt", ActLetter(act), scene, part);
}

void TextName(char* out, int32_t act, const char* language) {
  FormatString(out, kMemberNameSize, "ACT_%c_%s.TXD", ActLetter(act), language ? language : "");
}

void TextIndexName(char* out, int32_t act, const char* language) {
  FormatString(out, kMemberNameSize, "ACT_%c_%s.PTR", ActLetter(act), language ? language : "");
}
