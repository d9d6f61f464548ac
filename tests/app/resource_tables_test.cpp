// Loading the resource tables from an install folder: the table files as the tables tool writes
// them, variants, missing files, the replacement lists of patch and content archives, and the
// voice divisions.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/quillon.h"
#include "app/resource_tables.h"
#include "tests/app/app_fixture.h"

namespace {

using apptest::AppTest;
using apptest::Quote;

// Runs the loader of a whole CQuillon against archives packed for each test. The table files come
// from the real tables tool, so a mismatch between what the tool writes and what the loader reads
// fails here.
class ResourceTablesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<CQuillon>();
  }
  // A file written by the tables tool from lines given with LF.
  std::string Table(const char* kind, const std::string& lines) {
    // Every call uses the same two paths. That works because the result is read into a string
    // before the next call overwrites it.
    const std::filesystem::path in = tmp_ / "in.txt", out = tmp_ / "out.txt";
    testenv::write_file(in, lines);
    const std::string cmd = Quote(testenv::tool_path("tables").string()) + " " + kind + " " +
                            Quote(out.string()) + " " + Quote(in.string());
    // An ASSERT cannot be used in a function that returns a value, so a failed tool run is
    // recorded and the test goes on.
    EXPECT_EQ(0, testenv::run(cmd)) << cmd;
    return testenv::read_file(out);
  }
  // data.fpk with the five tables (the ones given replace these small defaults).
  void PackData(std::map<std::string, std::string> files) {
    const std::map<std::string, std::string> defaults = {{"charaid.tbl", Table("chara", "hero\n")},
                                                         {"bmp.tbl", Table("image", "bg01.bmp\n")},
                                                         {"se.tbl", Table("se", "click.ogg\n")},
                                                         {"bgm.tbl", Table("bgm", "theme.ogg\n")},
                                                         {"movie.tbl", Table("movie", "op.mpg\n")}};
    // emplace leaves a key that is already there alone, so a table given by the test wins over the
    // default of the same name. Names without a default, such as bmp2.tbl, are packed as well.
    for (const auto& [name, bytes] : defaults) files.emplace(name, bytes);
    Pack("data.fpk", files);
  }
  std::unique_ptr<CQuillon> app;
};

TEST_F(ResourceTablesTest, ReadsTheFiveTablesAsTheToolWritesThem) {
  std::string image;
  for (int i = 0; i < 12; ++i) image += "x" + std::to_string(i) + ".bmp\n";
  image += "ev01.kg\n/ comment\n\nkfa01.emt\n";
  // The lines went in with LF, but the image reader breaks lines at CR. An image table written
  // with bare LF would be read as a single line.
  EXPECT_NE(std::string::npos, Table("image", image).find("ev01.kg\r\n"));
  PackData({{"bmp.tbl", Table("image", image)},
            {"charaid.tbl", Table("chara", "hero\nナレーション\n")},
            {"se.tbl", Table("se", "a.wav\nb.ogg\n")},
            {"bgm.tbl", Table("bgm", "/x\nm.OGG\n")},
            {"movie.tbl", Table("movie", "op.mpg\r\ned.mpg\n")}});
  ASSERT_TRUE(app->tables().LoadTables());
  EXPECT_STREQ("EV01.KG", app->tables().Tables().image[12].name.GetString());
  EXPECT_EQ(kResourceKG, app->tables().Tables().image[12].type);
  // A comment line in the image table still counts as a picture, without a name; only the empty
  // line after it has no type.
  EXPECT_EQ(kResourcePicture, app->tables().Tables().image[13].type);
  EXPECT_EQ(kResourceNone, app->tables().Tables().image[14].type);
  EXPECT_EQ(kResourceSpecialKG, app->tables().Tables().image[15].type);
  // The narrator's id does not stay in the tables: loading the character table writes it to the
  // environment.
  EXPECT_EQ(1, app->env.narratorCharacter);
  EXPECT_EQ(kResourceCharacter, app->tables().Tables().chara[0].type);
  EXPECT_EQ(kArchiveSecond, app->tables().Tables().se[0].archiveCode);
  EXPECT_EQ(kResourceOgg, app->tables().Tables().se[1].type);
  // The comment line has no type but still uses up id 0, so m.OGG is at 1.
  EXPECT_EQ(kResourceNone, app->tables().Tables().bgm[0].type);
  EXPECT_EQ(kResourceOgg, app->tables().Tables().bgm[1].type);
  EXPECT_STREQ("ed.mpg", app->tables().Tables().movie[1].name.GetString());
  EXPECT_TRUE(Boxes().empty());
}

// The tables built on their own, over settings, content slots, a cache and a gate of the test's.
class ResourceTablesAloneTest : public ResourceTablesTest {
 protected:
  // Calls the base of the parent class directly and so skips the parent's SetUp. No CQuillon is
  // built and app stays null; tests of this class must not use it.
  void SetUp() override { AppTest::SetUp(); }

  // These are members and not locals of the test, so they outlive every ResourceTables object that
  // a test body builds over them.
  uint8_t useIma = 0;
  int32_t narrator = -1;
  SystemData system;
  ContentTables content;
  DrawGuarded<CImageCache> imageCache;
  std::vector<DecorationDef> decorations;
  DrawGate drawGate;
};

TEST_F(ResourceTablesAloneTest, TheTablesAreReadIntoTheirOwnHolder) {
  PackData({{"bgm.tbl", Table("bgm", "/x\nm.OGG\n")}});
  ResourceTables tables(useIma, narrator, system, content, imageCache, decorations, drawGate);
  ASSERT_TRUE(tables.LoadTables());
  EXPECT_STREQ("BG01.BMP", tables.Tables().image[0].name.GetString());
  EXPECT_STREQ("m.OGG", tables.Tables().bgm[1].name.GetString());
  // Built over the same settings and cache as the first holder but never loaded, so a name at bgm
  // index 1 could only come from storage the two share.
  ResourceTables other(useIma, narrator, system, content, imageCache, decorations, drawGate);
  EXPECT_TRUE(other.Tables().bgm[1].name.IsEmpty()) << "each holder has tables of its own";
}

TEST_F(ResourceTablesTest, VariantsChooseTheFileAndOtherValuesCountAsZero) {
  // Each case below must find all its files in this archive, or LoadTables returns false. There is
  // no bgmima2.tbl or bgm2.tbl, so no case asks for background music variant 1.
  PackData({{"bmp2.tbl", Table("image", "second.bmp\n")},
            {"se2.tbl", Table("se", "se2.ogg\n")},
            {"seima.tbl", Table("se", "seima.ogg\n")},
            {"seima2.tbl", Table("se", "seima2.ogg\n")},
            {"bgmima.tbl", Table("bgm", "bgmima.ogg\n")}});
  struct Case {
    int32_t image, se, bgm;
    bool useIma;
    const char *imageName, *seName, *bgmName;
  };
  // In the third case image variant 7 falls back to bmp.tbl, sound variant 1 with the flag reads
  // seima2.tbl, and music variant -3 falls back to bgmima.tbl.
  const Case cases[] = {{1, 1, 0, false, "SECOND.BMP", "se2.ogg", "theme.ogg"},
                        {0, 0, 0, true, "BG01.BMP", "seima.ogg", "bgmima.ogg"},
                        {7, 1, -3, true, "BG01.BMP", "seima2.ogg", "bgmima.ogg"},
                        {-1, 2, 0, false, "BG01.BMP", "click.ogg", "theme.ogg"}};
  for (const Case& c : cases) {
    // The same app loads again for each case, so entry 0 must be replaced each time and not kept
    // from the case before.
    app->system.imageTableVariant = c.image;
    app->system.seTableVariant = c.se;
    app->system.bgmTableVariant = c.bgm;
    app->env.useIma = c.useIma;
    ASSERT_TRUE(app->tables().LoadTables()) << c.image << c.se << c.bgm;
    EXPECT_STREQ(c.imageName, app->tables().Tables().image[0].name.GetString());
    EXPECT_STREQ(c.seName, app->tables().Tables().se[0].name.GetString());
    EXPECT_STREQ(c.bgmName, app->tables().Tables().bgm[0].name.GetString());
  }
}

TEST_F(ResourceTablesTest, AMissingTableIsEmptyAndTheOthersAreRead) {
  PackData({});
  // This first load fills image entry 0. Finding it without a type after the second load shows
  // that a missing file empties its table and does not leave the old entries standing.
  ASSERT_TRUE(app->tables().LoadTables());
  app->system.imageTableVariant = 1;  // no bmp2.tbl
  EXPECT_FALSE(app->tables().LoadTables());
  EXPECT_EQ(kResourceNone, app->tables().Tables().image[0].type);
  EXPECT_STREQ("click.ogg", app->tables().Tables().se[0].name.GetString());
  EXPECT_STREQ("op.mpg", app->tables().Tables().movie[0].name.GetString());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ResourceTablesTest, ReplacementCodesTheLastListWinsAndLookupsTheFirst) {
  std::string image;
  // Ids 3 and 9 share the name dup.kg; slot.kg becomes id 10 and both.kg id 11.
  for (int i = 0; i < 10; ++i) image += (i == 3 || i == 9 ? "dup.kg\n" : "p.bmp\n");
  image += "slot.kg\nboth.kg\n";
  PackData({{"bmp.tbl", Table("image", image)},
            {"se.tbl", Table("se", "a.wav\nfx.ogg\n")},
            {"bgm.tbl", Table("bgm", "m.ogg\n")}});
  Pack("patch02.fpk", {{"replace.txt", Table("replace", "!SE\nFX.OGG\n!bmp\nboth.kg\n")}});
  Pack("patch99.fpk",
       {{"replace.txt",
         Table("replace", " !bmp \nDup.KG\nboth.KG\n#\n!BGM\nm.ogg\n!DATA\nbmp.tbl\n")},
        {"bmp.tbl", Table("image", "patched.bmp\n")}});
  // The place in dlcArchives decides the code: slot 2 gives 50 + 2 = 52. The patch archive has the
  // code 99.
  app->content.dlcArchives[2] = "patch02.fpk";
  app->content.patchArchive = "patch99.fpk";
  ASSERT_TRUE(app->tables().ApplyPatchReplaceLists());
  // Two entries come from slot 2, then four from the patch: Dup.KG, both.KG, m.ogg and bmp.tbl.
  // The content slots are read before the patch, and both the first-match look-up and the
  // last-wins codes below rest on this order.
  ASSERT_EQ(6u, app->tables().Tables().replaceList.size());
  EXPECT_EQ(52, app->tables().Tables().replaceList[0].archiveCode);
  EXPECT_EQ(kReplaceSe, app->tables().Tables().replaceList[0].kind);

  // The table file itself comes from the patch archive.
  ASSERT_TRUE(app->tables().LoadTables());
  EXPECT_STREQ("PATCHED.BMP", app->tables().Tables().image[0].name.GetString());

  // The lookup by name takes the first list entry: slot 2 before the patch.
  CKMString archive = "kg.fpk";
  EXPECT_TRUE(app->tables().FindPatchArchive(archive, "BOTH.kg"));
  EXPECT_STREQ("patch02.fpk", archive.GetString());
  archive = "kg.fpk";
  EXPECT_TRUE(app->tables().FindPatchArchive(archive, "dup.kg"));
  EXPECT_STREQ("patch99.fpk", archive.GetString());
  archive = "kg.fpk";
  // A name in no list gives false and leaves the archive as the caller set it, so the caller's
  // default still holds.
  EXPECT_FALSE(app->tables().FindPatchArchive(archive, "other.kg"));
  EXPECT_STREQ("kg.fpk", archive.GetString());

  // Table codes: the later list wins, and only the last id of a repeated name changes.
  PackData({{"bmp.tbl", Table("image", image)},
            {"se.tbl", Table("se", "a.wav\nfx.ogg\n")},
            {"bgm.tbl", Table("bgm", "m.ogg\n")}});
  // The entry for bmp.tbl is the last of the six. If it stayed, the one-line table of the patch
  // would be read again and ids 3 to 11 would have no names to compare.
  app->tables().Tables().replaceList.erase(app->tables().Tables().replaceList.end() -
                                           1);  // not the patch's bmp.tbl this time
  ASSERT_TRUE(app->tables().LoadTables());
  EXPECT_EQ(0, app->tables().Tables().image[3].archiveCode);
  EXPECT_EQ(99, app->tables().Tables().image[9].archiveCode);
  EXPECT_EQ(99, app->tables().Tables().image[11].archiveCode);  // both.kg: slot 2, then the patch
  EXPECT_EQ(0, app->tables().Tables().image[10].archiveCode);
  EXPECT_EQ(52, app->tables().Tables().se[1].archiveCode);
  // a.wav is in no list, so it keeps the code 1 that the sound reader gives to names not ending in
  // .ogg.
  EXPECT_EQ(1, app->tables().Tables().se[0].archiveCode);
  EXPECT_EQ(99, app->tables().Tables().bgm[0].archiveCode);
}

TEST_F(ResourceTablesTest, ALooseReplaceListServesEveryAbsentSlot) {
  testenv::write_file(install() / "replace.txt", Table("replace", "!BMP\nloose.kg\n"));
  ASSERT_TRUE(app->tables().ApplyPatchReplaceLists());
  // Ten absent content slots and no patch archive: eleven readings of the same loose list.
  ASSERT_EQ(11u, app->tables().Tables().replaceList.size());
  // Each reading is filed under the code of its own slot, from 50 for slot 0 up to 99 for the
  // patch, although the file is the same one.
  EXPECT_EQ(50, app->tables().Tables().replaceList.front().archiveCode);
  EXPECT_EQ(99, app->tables().Tables().replaceList.back().archiveCode);
  CKMString archive = "kg.fpk";
  EXPECT_TRUE(app->tables().FindPatchArchive(archive, "LOOSE.KG"));
  EXPECT_STREQ("", archive.GetString()) << "an absent slot reads loose files";
}

TEST_F(ResourceTablesTest, ALooseReplacedNameNeverLeadsOutOfTheInstallFolder) {
  testenv::write_file(tmp_ / "outside.txt", "secret");
  // The folder has to exist so that sub\..\..\outside.txt could really be followed to a file.
  std::filesystem::create_directories(install() / "sub");
  testenv::write_file(install() / "sub" / "inside.txt", "ours");
  testenv::write_file(install() / "replace.txt",
                      Table("replace", "!BMP\n..\\outside.txt\nsub\\..\\..\\outside.txt\n" +
                                           ("\\" + tmp_.path().string().substr(1) + "\\outside.txt\n") +
                                           "C:\\outside.txt\nsub\\inside.txt\n"));
  ASSERT_TRUE(app->tables().ApplyPatchReplaceLists());
  struct Case {
    std::string name;
    bool replaced;
  } cases[] = {
      {"..\\outside.txt", false},
      {"sub\\..\\..\\outside.txt", false},
      {"\\" + tmp_.path().string().substr(1) + "\\outside.txt", false},
      {"C:\\outside.txt", false},
      {"sub\\inside.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused name must leave this value alone. The test packs no cg.fpk, so the load below then
    // finds nothing, while the accepted name switches the archive to loose files.
    CKMString archive = "cg.fpk";
    EXPECT_EQ(app->tables().FindPatchArchive(archive, c.name.c_str()), c.replaced);
    // Read as the loaders read a replaced name: from the archive the look-up leaves.
    CKMString text;
    EXPECT_EQ(text.LoadFromArchive(c.name.c_str(), archive.GetString()), c.replaced);
    if (c.replaced) {
      EXPECT_STREQ(text.GetString(), "ours");
    }
  }
}

TEST_F(ResourceTablesTest, WithoutListsNothingIsReplaced) {
  ASSERT_TRUE(app->tables().ApplyPatchReplaceLists());
  EXPECT_TRUE(app->tables().Tables().replaceList.empty());
  // Having no lists at all is a success for ApplyPatchReplaceLists, but asking for one particular
  // list that is not there is a failure.
  EXPECT_FALSE(app->tables().LoadReplaceList("missing.fpk", 50));
}

TEST_F(ResourceTablesTest, VoiceDivisionsFromDataArchive) {
  // No data.fpk is packed yet, so there is nothing to read and the load fails.
  EXPECT_FALSE(app->tables().LoadVoiceDivision());
  Pack("data.fpk", {{"cvdiv.txt", Table("cvdiv", "3:120,250\n0:5\n")}});
  // The file has no line for character 7, so this value disappears only if the load clears all the
  // lists first.
  app->tables().Tables().voiceDivisions[7].push_back(1);
  ASSERT_TRUE(app->tables().LoadVoiceDivision());
  EXPECT_EQ((std::vector<int32_t>{120, 250}), app->tables().Tables().voiceDivisions[3]);
  EXPECT_EQ((std::vector<int32_t>{5}), app->tables().Tables().voiceDivisions[0]);
  EXPECT_TRUE(app->tables().Tables().voiceDivisions[7].empty()) << "a new reading starts empty";
}

TEST_F(ResourceTablesTest, TheCacheArchivesChangeOnlyWhileNoDrawRuns) {
  PackData({});
  // The closed gate stands for a draw in progress. LoadTables has to wait at it, so it runs on a
  // second thread while this one watches.
  app->drawGate.Close();
  // Written by the loading thread and read by this one at the same time, hence atomic.
  std::atomic<bool> done{false};
  std::thread load([&] {
    app->tables().LoadTables();
    done = true;
  });
  for (int spin = 0; spin < 2000 && !done; ++spin) std::this_thread::yield();
  // This must not be an ASSERT: leaving the test here would destroy a thread that has not been
  // joined, which ends the whole program.
  EXPECT_FALSE(done.load()) << "the table load went on while a draw was busy";
  app->drawGate.Open();
  // The gate has to be open before the join, or both threads would wait forever. The cache is read
  // only after the load has ended.
  load.join();
  EXPECT_STREQ("kg.fpk", app->imageCache->GetBaseArchive().GetString());
  EXPECT_STREQ("", app->imageCache->GetFallbackArchive().GetString());
  // The cache looks its pictures up in the replacement lists too.
  app->tables().Tables().replaceList.push_back(ReplaceEntry{kReplaceChar, 99, "ka.kg"});
  app->content.patchArchive = "patch99.fpk";
  CKMString archive = "kg.fpk";
  // Checked on its own because the next line calls it.
  ASSERT_TRUE(app->imageCache->findPatchArchive);
  EXPECT_TRUE(app->imageCache.Edit(app->WaitForDrawThread()).findPatchArchive(archive, "KA.KG"));
  EXPECT_STREQ("patch99.fpk", archive.GetString());
}

TEST_F(ResourceTablesTest, DecorationsComeWithTheTablesFromTheirArchiveOrItsReplacement) {
  PackData({});
  Pack("kgdeco.fpk", {{"def.json", R"([{"id": 4, "texture": "base.png"}])"}});
  Pack("patch99.fpk", {{"def.json", R"([{"id": 7, "texture": "patch.png"}])"}});
  // A leftover entry. The size of 1 after the load shows that the list is replaced and not added
  // to.
  app->decorations.push_back(DecorationDef{});
  ASSERT_TRUE(app->tables().LoadTables());
  ASSERT_EQ(1u, app->decorations.size());
  EXPECT_EQ(4, app->decorations[0].id);
  app->content.patchArchive = "patch99.fpk";
  // The entry ties the name to code 99, which stands for the patch archive set above. The name
  // matches def.json although the case differs.
  app->tables().Tables().replaceList.push_back(ReplaceEntry{kReplaceData, 99, "DEF.JSON"});
  ASSERT_TRUE(app->tables().LoadTables());
  ASSERT_EQ(1u, app->decorations.size());
  EXPECT_STREQ("patch.png", app->decorations[0].texture);
  // Without a definition file the list is empty and the tables still load.
  app->tables().Tables().replaceList.clear();
  std::filesystem::remove(install() / "kgdeco.fpk");
  EXPECT_TRUE(app->tables().LoadTables());
  EXPECT_TRUE(app->decorations.empty());
}

TEST_F(ResourceTablesTest, ImageTypeAndNameByAnyId) {
  PackData({{"bmp.tbl", Table("image", "a.kg\n")}});
  ASSERT_TRUE(app->tables().LoadTables());
  struct Case {
    int32_t id, type;
    const char* name;
  };
  // The table has one line, so ids 1 and 7999 lie inside it but are empty: no type and an empty
  // name. 8000 is the first id past the end and gives -1 with the error name, as negative ids do.
  // The black and white ids are answered without a table entry.
  const Case cases[] = {{0, kResourceKG, "A.KG"},
                        {1, kResourceNone, ""},
                        {7999, kResourceNone, ""},
                        {8000, -1, "<<Error>>"},
                        {-5, -1, "<<Error>>"},
                        {-1, -1, "<<Error>>"},
                        {kBlackImageId, 1, "<BLACK>"},
                        {kWhiteImageId, 1, "<WHITE>"},
                        {kWhiteImageId + 1, -1, "<<Error>>"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.type, app->tables().GetImageType(c.id)) << c.id;
    EXPECT_STREQ(c.name, app->tables().GetImageName(c.id).GetString()) << c.id;
  }
}

}  // namespace
