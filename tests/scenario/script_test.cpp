// CScript over hand-written scenario files: loading in five steps with its reports, succession,
// the language switch, texts, the command cursor and the global scene numbers.
#include "scenario/script.h"

#include <gtest/gtest.h>

#include "scenario/scenario_services.h"
#include "tests/scenario/scenario_fixture.h"

namespace {

using namespace scenfix;

// `loads` is the result of Load and `boxes` the reports in order. The boxes appear as bare message
// keys; ReportsCarryTheirArguments checks the arguments.
struct LoadCase {
  const char* name;
  Members members;
  bool loads;
  std::vector<std::string> boxes;
};

// Changes one member of the minimal act (an empty text: the member is left out).
Members With(const char* member, const std::string& bytes) {
  Members m = minimal_act();
  if (bytes.empty()) {
    m.erase(member);
  } else {
    m[member] = bytes;
  }
  return m;
}

Members Fallback() {
  Members m = minimal_act();
  m["ACT_A.DAT"] = m["ACT_A_EN.DAT"];
  m.erase("ACT_A_EN.DAT");
  return m;
}

using ScriptLoad = ScriptTest;

// The steps run in order: scene table, text with its index, record of the wanted part, command
// list. Each failing row breaks one step and expects exactly one report, so loading stops at the
// first failure. A count of 0 is valid for an index and for a command list.
TEST_F(ScriptLoad, TableOfFilesGivesResultAndReport) {
  // The second argument is the count written in the head: it promises two records and one follows.
  // The same goes for the index below and for the command list with a count of 3.
  const std::string shortTable = table({Rec{}}, 2);
  const std::string shortPtr = text_index({{1, 0, 5}}, 2);
  const std::vector<LoadCase> cases = {
      {"all files", minimal_act(), true, {}},
      {"fallback table", Fallback(), true, {}},
      {"no scene table", With("ACT_A_EN.DAT", ""), false, {"scrReadSceneFailure"}},
      {"short scene table", With("ACT_A_EN.DAT", shortTable), false, {"scrReadSceneFailure"}},
      {"count word cut", With("ACT_A_EN.DAT", "\1\0"), false, {"scrReadSceneFailure"}},
      {"no text", With("ACT_A_EN.TXD", ""), false, {"scrReadTextFailure"}},
      {"no index", With("ACT_A_EN.PTR", ""), false, {"scrReadTextFailure"}},
      {"index shorter than its head", With("ACT_A_EN.PTR", std::string(15, '\0')), false,
       {"scrReadTextFailure"}},
      {"index with a record missing", With("ACT_A_EN.PTR", shortPtr), false,
       {"scrReadTextFailure"}},
      {"index of count 0", With("ACT_A_EN.PTR", text_index({})), true, {}},
      {"no record", With("ACT_A_EN.DAT", table({Rec{.scene = 1}})), false, {"scrInvalidSceneNo"}},
      {"no command list", With("A0000_00.spt", ""), false, {"scrReadSPTFailure"}},
      {"short command list", With("A0000_00.spt", commands({Cmd{}}, 3)), false,
       {"scrReadSPTFailure"}},
      {"command list of count 0", With("A0000_00.spt", commands({})), true, {}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh script per row: one that still held 0/0/0 from the row before would answer Load
    // without reading the new archive.
    script = &AttachScript(*app);
    Archive("data.fpk", c.members);
    EXPECT_EQ(script->Load(0, 0, 0), c.loads);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(script->GetCurrentScene() != nullptr, c.loads);
    if (!c.loads) {
      // No record stays current: succession has nowhere to go and says nothing.
      EXPECT_EQ(script->GotoNextScene(), -1);
      EXPECT_TRUE(Boxes().empty());
    } else {
      EXPECT_EQ(script->cursor, 0);
    }
  }
}

TEST_F(ScriptLoad, ReportsCarryTheirArguments) {
  // The formats show which arguments each message is given. A missing scene table is reported
  // under the fallback name, the last one tried, and a missing text under the name of the scene
  // table that was read, not of the text file.
  app->messages.Parse(
      "scrReadSceneFailure=table %s\r\nscrReadTextFailure=text %s\r\n"
      "scrInvalidSceneNo=scene %c%04d_%02d\r\nscrReadSPTFailure=list %s\r\n");
  struct Case {
    Members members;
    std::string box;
  };
  const std::vector<Case> cases = {
      {With("ACT_A_EN.DAT", ""), "table ACT_A.DAT"},
      {With("ACT_A_EN.TXD", ""), "text ACT_A_EN.DAT"},
      {Fallback(), ""},
      {With("ACT_A_EN.DAT", table({Rec{.scene = 1}})), "scene A0000_00"},
      {With("A0000_00.spt", ""), "list A0000_00.spt"},
  };
  for (const Case& c : cases) {
    Archive("data.fpk", c.members);
    script = &AttachScript(*app);
    script->Load(0, 0, 0);
    const std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(boxes.empty() ? "" : boxes[0], c.box);
  }
  // A missing text after the fallback table names the table that was read.
  Members m = Fallback();
  m.erase("ACT_A_EN.TXD");
  Archive("data.fpk", m);
  script = &AttachScript(*app);
  EXPECT_FALSE(script->Load(0, 0, 0));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"text ACT_A.DAT"});
}

TEST_F(ScriptLoad, FormatFromTheMessageTableNeverReadsMissingArguments) {
  // The report carries the member name, and this format asks for five arguments. The first %s
  // takes the name; a printf fed this format would go on to read arguments that were never passed,
  // and write through one for %n.
  app->messages.Parse("scrReadSPTFailure=%s %s %n %d %s\r\n");
  Archive("data.fpk", With("A0000_00.spt", ""));
  EXPECT_FALSE(script->Load(0, 0, 0));
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("A0000_00.spt", 0), 0u) << boxes[0];
}

TEST_F(ScriptLoad, SamePartAgainRewindsAndReadsNothing) {
  Archive("data.fpk", minimal_act());
  ASSERT_TRUE(script->Load(0, 0, 0));
  ASSERT_NE(script->NextCommand(), nullptr);
  // With the archive gone, the second Load can succeed only from what the script already holds.
  Remove("data.fpk");
  EXPECT_TRUE(script->Load(0, 0, 0));
  EXPECT_EQ(script->cursor, 0);
  EXPECT_EQ(script->NextCommand()->opcode, 1u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScriptLoad, FailedLoadDiscardsThatFileOnly) {
  Members m = minimal_act();
  // The table knows part 1, but the act has no A0000_01.spt, so the second Load gets as far as the
  // command list and fails there.
  m["ACT_A_EN.DAT"] = table({Rec{}, Rec{.part = 1}});
  Archive("data.fpk", m);
  ASSERT_TRUE(script->Load(0, 0, 0));
  EXPECT_FALSE(script->Load(0, 0, 1));
  Boxes();
  // The list and its name go together, so the old part's commands can't run on, while the act's
  // table and text stay held.
  EXPECT_TRUE(script->loadedSpt.IsEmpty());
  EXPECT_EQ(script->commandCount, 0u);
  EXPECT_EQ(script->NextCommand(), nullptr);
  EXPECT_FALSE(script->loadedSceneTable.IsEmpty());
  EXPECT_FALSE(script->loadedText.IsEmpty());
}

TEST_F(ScriptLoad, ReplaceListsNameTheArchiveOfEachMember) {
  // Each member kind comes from the patch archive once a replacement list names it; the
  // index follows the text into its archive.
  const Members patched = {
      {"ACT_A_EN.DAT", table({Rec{.nextScene = 7, .caption = "patched"}})},
      {"ACT_A_EN.TXD", "Patch"},
      {"ACT_A_EN.PTR", text_index({{1, 0, 3}})},
      {"A0000_00.spt", commands({Cmd{.opcode = 22}})},
  };
  struct Case {
    std::vector<const char*> listed;
    const char* caption;
    const char* text;
    uint32_t opcode;
  };
  // Stock text is Hello with an index length of 5, patched text is Patch with a length of 3.
  // Listing the text gives "Pat", so the index came from the patch too; the stock index would give
  // "Patch". Listing only the index gives "Hel", stock text cut by the patched length. The last
  // row shows that names match whatever their case.
  const std::vector<Case> cases = {
      {{}, "Start", "Hello", 1},
      {{"ACT_A_EN.DAT"}, "patched", "Hello", 1},
      {{"A0000_00.spt"}, "Start", "Hello", 22},
      {{"ACT_A_EN.TXD"}, "Start", "Pat", 1},
      {{"ACT_A_EN.PTR"}, "Start", "Hel", 1},
      {{"a0000_00.SPT"}, "Start", "Hello", 22},
  };
  Archive("data.fpk", minimal_act());
  Archive("patch.fpk", patched);
  app->content.patchArchive = "patch.fpk";
  for (const Case& c : cases) {
    app->tables().Tables().replaceList.clear();
    for (const char* name : c.listed)
      app->tables().Tables().replaceList.push_back({0, kArchivePatch, name});
    script = &AttachScript(*app);
    ASSERT_TRUE(script->Load(0, 0, 0));
    EXPECT_STREQ(script->GetCurrentScene()->caption, c.caption);
    EXPECT_EQ(Utf8(script->GetText(1)), c.text);
    EXPECT_EQ(script->NextCommand()->opcode, c.opcode);
  }
}

TEST_F(ScriptLoad, RecordFieldsAreReadAtTheirOffsets) {
  // The values differ from field to field, so a field read at a wrong offset shows. Scene 12 and
  // part 3 also give the member name A0012_03.spt used below.
  Rec r{.act = 0, .scene = 12, .part = 3, .type = 1, .parameter = -5, .nextAct = 2,
        .nextScene = 4321, .next = {7, 8, 9}, .caption = "Caption"};
  std::string bytes = table({r});
  // 4 bytes of count and 80 of caption come first, so this fills the 8 bytes after the caption of
  // the first record. The other fields must still read correctly.
  for (int i = 0; i < 8; ++i) bytes[4 + 80 + i] = char(0xA0 + i);  // the unread bytes
  Members m = minimal_act();
  m["ACT_A_EN.DAT"] = bytes;
  m["A0012_03.spt"] = commands({Cmd{.opcode = 0x01020304, .character = -2, .kindA = 3,
                                    .kindB = 4, .valueA = -5, .valueB = 6,
                                    .reserved = 0xFFFFFFFF, .argument = -123456}});
  Archive("data.fpk", m);
  ASSERT_TRUE(script->Load(0, 12, 3));
  const SceneRecord* s = script->GetCurrentScene();
  EXPECT_STREQ(s->caption, "Caption");
  EXPECT_EQ(s->scene, 12);
  EXPECT_EQ(s->part, 3);
  EXPECT_EQ(s->type, 1);
  EXPECT_EQ(s->parameter, -5);
  EXPECT_EQ(s->nextAct, 2);
  EXPECT_EQ(s->nextScene, 4321);
  EXPECT_EQ(s->nextParts[0], 7);
  EXPECT_EQ(s->nextParts[2], 9);
  EXPECT_EQ(s->nextParts[3], -1);
  const ScriptCommand* c = script->NextCommand();
  EXPECT_EQ(c->opcode, 0x01020304u);
  EXPECT_EQ(c->character, -2);
  EXPECT_EQ(c->kindA, 3);
  EXPECT_EQ(c->kindB, 4);
  EXPECT_EQ(c->valueA, -5);
  EXPECT_EQ(c->valueB, 6);
  EXPECT_EQ(c->argument, -123456);
}

TEST_F(ScriptLoad, CaptionFillingItsFieldStaysTerminated) {
  Members m = minimal_act();
  // 80 characters fill the 80-byte field and leave no room for a terminator, so the last one gives
  // way to it and 79 remain.
  m["ACT_A_EN.DAT"] = table({Rec{.caption = std::string(80, 'x')}});
  Archive("data.fpk", m);
  ASSERT_TRUE(script->Load(0, 0, 0));
  EXPECT_EQ(std::string(script->GetCurrentScene()->caption), std::string(79, 'x'));
}

using HostileScript = ScriptTest;

TEST_F(HostileScript, HugeCountsAreRefusedBeforeAnythingIsAllocated) {
  // Read as a 32-bit count this is 4294967295, while about 200 bytes follow. The count must be
  // held against the size of the member before it is used to size a buffer.
  const std::string huge = "\xFF\xFF\xFF\xFF";
  for (const char* member : {"ACT_A_EN.DAT", "A0000_00.spt"}) {
    Archive("data.fpk", With(member, huge + std::string(200, '\0')));
    script = &AttachScript(*app);
    EXPECT_FALSE(script->Load(0, 0, 0)) << member;
  }
  Archive("data.fpk", With("ACT_A_EN.PTR", std::string(4, '\0') + huge + std::string(20, '\0')));
  script = &AttachScript(*app);
  EXPECT_FALSE(script->Load(0, 0, 0));
  EXPECT_EQ(Boxes().size(), 3u);
}

using ScriptSuccession = ScriptTest;

// Within the act the successor's type picks the result: type 0 gives 1, 1 gives 2, 2 gives 4, 3
// gives 3, and the unknown 7 gives 0. Without a matching record it is -1 with a report. When the
// successor lies in another act its type is not looked at: act B's record has type 1, yet the
// result is 1, not 2, and a failed load there gives 0, not -1.
TEST_F(ScriptSuccession, ResultFollowsTheSuccessor) {
  struct Case {
    const char* name;
    Rec first;
    std::vector<Rec> others;
    int result;
    std::vector<std::string> boxes;
  };
  const Rec toNext{.nextAct = 0, .nextScene = 1, .next = {0}};
  const std::vector<Case> cases = {
      {"route end", Rec{.nextAct = 25, .nextScene = 9999, .next = {3}}, {}, 0, {}},
      {"plain", toNext, {Rec{.scene = 1}}, 1, {}},
      {"choice", toNext, {Rec{.scene = 1, .type = 1}}, 2, {}},
      {"passed over", toNext, {Rec{.scene = 1, .type = 2}}, 4, {}},
      {"map", toNext, {Rec{.scene = 1, .type = 3}}, 3, {}},
      {"type 7", toNext, {Rec{.scene = 1, .type = 7}}, 0, {}},
      {"no successor record", toNext, {}, -1, {"scrInvalidSceneNo"}},
      {"earlier record wins", toNext, {Rec{.scene = 1, .type = 3}, Rec{.scene = 1}}, 3, {}},
      {"other act loads", Rec{.nextAct = 1, .nextScene = 0, .next = {0}}, {}, 1, {}},
      {"other act fails", Rec{.nextAct = 2, .nextScene = 0, .next = {0}}, {}, 0,
       {"scrReadSceneFailure"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rec> records = {c.first};
    records.insert(records.end(), c.others.begin(), c.others.end());
    Members m = minimal_act();
    m["ACT_A_EN.DAT"] = table(records);
    m["A0001_00.spt"] = commands({Cmd{.opcode = 9}});
    m["ACT_B_EN.DAT"] = table({Rec{.act = 1, .type = 1}});
    m["ACT_B_EN.TXD"] = "B";
    m["ACT_B_EN.PTR"] = text_index({{1, 0, 1}});
    m["B0000_00.spt"] = commands({Cmd{.opcode = 7}});
    Archive("data.fpk", m);
    script = &AttachScript(*app);
    ASSERT_TRUE(script->Load(0, 0, 0));
    EXPECT_EQ(script->GotoNextScene(), c.result);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

TEST_F(ScriptSuccession, SameActSuccessorGivesTheActAsNumberAndLosesItsCommands) {
  // %d for the act shows that succession passes the number 0, where Load passes the letter:
  // ReportsCarryTheirArguments prints A for %c.
  app->messages.Parse("scrInvalidSceneNo=%d/%d/%d\r\nscrReadSPTFailure=%s\r\n");
  Members m = minimal_act();
  m["ACT_A_EN.DAT"] =
      table({Rec{.nextAct = 0, .nextScene = 1, .next = {2}}, Rec{.nextAct = 0, .nextScene = 5}});
  Archive("data.fpk", m);
  ASSERT_TRUE(script->Load(0, 0, 0));
  EXPECT_EQ(script->GotoNextScene(), -1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"0/1/2"});
  EXPECT_EQ(script->GetCurrentScene(), nullptr);

  // Now the successor's record exists, but not its A0001_00.spt. The result is -1 again, and the
  // old commands are gone rather than left to run on.
  m["ACT_A_EN.DAT"] = table({Rec{.nextAct = 0, .nextScene = 1, .next = {0}}, Rec{.scene = 1}});
  Archive("data.fpk", m);
  script = &AttachScript(*app);
  ASSERT_TRUE(script->Load(0, 0, 0));
  EXPECT_EQ(script->GotoNextScene(), -1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"A0001_00.spt"});
  EXPECT_EQ(script->NextCommand(), nullptr);
}

TEST_F(ScriptSuccession, RouteEndWinsOverParts) {
  Members m = minimal_act();
  // The pair 25 and 9999 is taken as the end although next parts are given.
  m["ACT_A_EN.DAT"] = table({Rec{.nextAct = 25, .nextScene = 9999, .next = {0, 1}}});
  Archive("data.fpk", m);
  ASSERT_TRUE(script->Load(0, 0, 0));
  EXPECT_EQ(script->GotoNextScene(), 0);
  // Unlike a failed succession, the end of a route keeps the scene current.
  EXPECT_NE(script->GetCurrentScene(), nullptr);
}

using ScriptLanguage = ScriptTest;

TEST_F(ScriptLanguage, BeforeAnyLoadOnlyTheCodeChanges) {
  EXPECT_TRUE(script->SetLanguage("ja"));
  EXPECT_STREQ(script->language.GetString(), "ja");
  EXPECT_TRUE(script->loadedSceneTable.IsEmpty());
  EXPECT_TRUE(script->loadedText.IsEmpty());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScriptLanguage, CaptionsAndTextSwitchOtherFieldsStay) {
  Members m = minimal_act();
  m["ACT_A_EN.DAT"] = table({Rec{.nextScene = 9999, .caption = "Start"}, Rec{.part = 1}});
  // The Japanese records come in another order and with other successors, so captions have to be
  // matched by act, scene and part and nothing else copied. Scene 40 is not in the held table and
  // must not be added: sceneCount stays 2.
  m["ACT_A_ja.DAT"] = table({Rec{.part = 1, .caption = "二"},
                             Rec{.nextAct = 3, .nextScene = 3, .caption = "開始"},
                             Rec{.scene = 40, .caption = "unheld"}});
  m["ACT_A_ja.TXD"] = "こんにちは";
  m["ACT_A_ja.PTR"] = text_index({{1, 0, 15}});
  Archive("data.fpk", m);
  ASSERT_TRUE(script->Load(0, 0, 0));
  ASSERT_TRUE(script->SetLanguage("ja"));
  const SceneRecord* s = script->GetCurrentScene();
  EXPECT_STREQ(s->caption, "開始");
  EXPECT_EQ(s->nextAct, 25);
  EXPECT_EQ(s->nextScene, 9999);
  EXPECT_STREQ(script->sceneTable[1].caption, "二");
  EXPECT_EQ(script->sceneCount, 2);
  EXPECT_EQ(Utf8(script->GetText(1)), "こんにちは");
  EXPECT_EQ(script->NextCommand()->opcode, 1u);
  // The language's table name is held now: loading the act again reads no table.
  ASSERT_TRUE(script->Load(0, 0, 0));
  // Had the table been read again, nextAct would be 3 from the Japanese record.
  EXPECT_EQ(script->GetCurrentScene()->nextAct, 25);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScriptLanguage, CaptionsFallBackAndNeverComeFromAPatch) {
  Members m = minimal_act();
  m["ACT_A.DAT"] = table({Rec{.caption = "neutral"}});
  m["ACT_A_ja.TXD"] = "x";
  m["ACT_A_ja.PTR"] = text_index({});
  Archive("data.fpk", m);
  // The patch holds the Japanese table and the replacement list names it, so an ordinary load
  // would take it from there. The switch looks for the captions in the data archive, doesn't find
  // that table, and falls back to ACT_A.DAT.
  Archive("patch.fpk", {{"ACT_A_ja.DAT", table({Rec{.caption = "patched"}})}});
  app->content.patchArchive = "patch.fpk";
  app->tables().Tables().replaceList.push_back({0, kArchivePatch, "ACT_A_ja.DAT"});
  ASSERT_TRUE(script->Load(0, 0, 0));
  script->SetLanguage("ja");
  EXPECT_STREQ(script->GetCurrentScene()->caption, "neutral");
  EXPECT_STREQ(script->loadedSceneTable.GetString(), "ACT_A.DAT");
}

TEST_F(ScriptLanguage, ApplicationLanguageSwitchReachesTheScript) {
  auto ja = std::make_unique<LanguageRecord>();
  ja->name = "Japanese";
  ja->code = "ja";
  app->languages.Append(std::move(ja));
  app->SetLanguage("ja");
  EXPECT_STREQ(script->language.GetString(), "ja");
}

using ScriptText = ScriptTest;

TEST_F(ScriptText, TextByIdFromTheIndex) {
  struct Case {
    uint32_t id;
    const char* text;
  };
  Members m = minimal_act();
  m["ACT_A_EN.TXD"] = "abcあい";
  // The text is 9 bytes long: three letters and two kana of three bytes. Id 2 ends exactly at 9,
  // id 3 would end at 10. The second record of id 1 would give "bc", so the first one wins. A
  // range outside the text and an unknown id both give an empty text.
  m["ACT_A_EN.PTR"] = text_index({{1, 0, 3},
                                  {2, 3, 6},
                                  {1, 1, 2},
                                  {3, 3, 7},
                                  {4, 0xFFFFFFF0u, 0x20},
                                  {5, 9, 0},
                                  {6, 10, 0}});
  Archive("data.fpk", m);
  ASSERT_TRUE(script->Load(0, 0, 0));
  const std::vector<Case> cases = {
      {1, "abc"},  // the first of two records of one id
      {2, "あい"},
      {3, ""},  // one byte past the block
      {4, ""},  // offset and length wrap in 32 bits
      {5, ""},  // empty text at the end
      {6, ""},  // past the end
      {99, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(script->GetText(c.id)), c.text) << c.id;
}

using ScriptCursor = ScriptTest;

// The cursor points at the next command, and the current one is the one before it. At 0 there is
// no current command; at 2, the end of this list of two, there is a current one but no next.
TEST_F(ScriptCursor, CommandsOnlyInsideTheList) {
  Archive("data.fpk", minimal_act());
  ASSERT_TRUE(script->Load(0, 0, 0));
  EXPECT_EQ(script->GetCurrentCommand(), nullptr);
  ASSERT_EQ(script->NextCommand()->opcode, 1u);
  EXPECT_EQ(script->GetCurrentCommand()->opcode, 1u);
  EXPECT_EQ(script->NextCommand()->opcode, 36u);
  EXPECT_EQ(script->NextCommand(), nullptr);
  EXPECT_EQ(script->GetCurrentCommand()->opcode, 36u);
  struct Case {
    int32_t cursor;
    bool next, current;
  };
  const std::vector<Case> cases = {
      {-1, false, false}, {-100, false, false}, {0, true, false}, {1, true, true},
      {2, false, true},   {3, false, false},    {INT32_MIN, false, false},
      {INT32_MAX, false, false},
  };
  for (const Case& c : cases) {
    script->SetCursor(c.cursor);
    // Asked before NextCommand, which moves the cursor when it succeeds.
    EXPECT_EQ(script->GetCurrentCommand() != nullptr, c.current) << c.cursor;
    EXPECT_EQ(script->NextCommand() != nullptr, c.next) << c.cursor;
  }
  EXPECT_TRUE(script->Rewind());
  EXPECT_EQ(script->cursor, 0);
}

TEST_F(ScriptCursor, EmptyListEndsAtOnce) {
  Archive("data.fpk", With("A0000_00.spt", commands({})));
  ASSERT_TRUE(script->Load(0, 0, 0));
  EXPECT_EQ(script->NextCommand(), nullptr);
  EXPECT_EQ(script->GetCurrentCommand(), nullptr);
}

TEST_F(ScriptCursor, ScenarioServicesAttachTheScript) {
  auto fresh = std::make_unique<CQuillon>();
  EXPECT_EQ(GetScript(*fresh), nullptr);
  AttachScenarioServices(*fresh);
  ASSERT_NE(GetScript(*fresh), nullptr);
  fresh->script->SetArchive("other.fpk");
  EXPECT_STREQ(GetScript(*fresh)->archiveName.GetString(), "data.fpk");
  fresh->script->SetLanguage("ja");
  EXPECT_STREQ(GetScript(*fresh)->language.GetString(), "ja");
}

TEST_F(ScriptCursor, PositionForTheSaveServices) {
  Archive("data.fpk", With("ACT_A_EN.DAT", table({Rec{.caption = "Here"}})));
  ScriptPosition p;
  // Without a loaded scene there is no position, and the service says so by returning false.
  EXPECT_FALSE(app->services.scriptPosition(&p));
  ASSERT_TRUE(app->services.loadScript(0, 0, 0));
  app->services.setCommandIndex(1);
  ASSERT_TRUE(app->services.scriptPosition(&p));
  EXPECT_EQ(p.commandIndex, 1);
  EXPECT_STREQ(p.caption, "Here");
}

using ScriptSceneNumber = ScriptTest;

// The number is a base for the act plus the record's place in the table: act 9 starts at 1200, and
// place 3 gives 1203. Acts 10, 21, 23 and 25 share base 1800, so numbers there don't tell the acts
// apart. Act 26 has none and gives -1.
TEST_F(ScriptSceneNumber, ActBasePlusPosition) {
  struct Case {
    int32_t act;
    int index;
    int number;
  };
  const std::vector<Case> cases = {
      {0, 0, 0},     {0, 2, 2},     {1, 1, 201},   {2, 0, 300},   {3, 0, 500},
      {4, 0, 600},   {5, 0, 800},   {6, 0, 900},   {7, 0, 1000},  {8, 0, 1100},
      {9, 3, 1203},  {10, 0, 1800}, {21, 0, 1800}, {22, 1, 1301}, {23, 0, 1800},
      {25, 0, 1800}, {26, -1, -1},
  };
  for (const Case& c : cases) {
    // For act 26 this is '[', the character after Z in ASCII. It works because the member names
    // below are built from the same letter as the one Load derives.
    const char letter = char('A' + c.act);
    const std::string stem = std::string("ACT_") + letter + "_EN";
    std::vector<Rec> records(size_t(c.index < 0 ? 1 : c.index + 1), Rec{.act = c.act});
    for (size_t i = 0; i < records.size(); ++i) records[i].scene = int32_t(i);
    char spt[32];
    std::snprintf(spt, sizeof spt, "%c%04d_00.spt", letter, c.index < 0 ? 0 : c.index);
    Archive("data.fpk", {{stem + ".DAT", table(records)},
                         {stem + ".TXD", "t"},
                         {stem + ".PTR", text_index({})},
                         {spt, commands({})}});
    script = &AttachScript(*app);
    ASSERT_TRUE(script->Load(c.act, c.index < 0 ? 0 : c.index, 0)) << c.act;
    // A record of another act in the table is no record of a known act.
    if (c.index < 0) script->sceneTable[0].act = c.act;
    EXPECT_EQ(script->GetGlobalSceneNo(), c.number) << c.act;
  }
  script = &AttachScript(*app);
  EXPECT_EQ(script->GetGlobalSceneNo(), -1);
}

}  // namespace
