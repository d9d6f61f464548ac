// The resource loaders over a recording media layer: which member is loaded from which archive
// path as what, the boxes of every failure with their arguments, the seen marks, the viewport
// and movie-background resets, the out-of-video-memory retry and the draw-thread wait.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/quillon.h"
#include "app/resource_media.h"
#include "tests/app/app_fixture.h"

namespace {

using apptest::AppTest;

// Every load as "kind member path", failing for the members named in `failing`.
class RecordingMedia : public ResourceMedia {
 public:
  // Holds a reference, so the application must outlive this object; the fixture creates the
  // application first.
  explicit RecordingMedia(const CQuillon& app) : app_(app) {}

  // Record runs before the counter drops, so a count of 1 fails this call and lets the next one
  // through. The result code left on the device is what separates lack of video memory, which the
  // loader retries, from any other failure, which it does not.
  bool LoadSurface(CDD9Surface&, CD3D9* device, const char* member, const char* path,
                   bool systemMemory) override {
    const bool ok = Record(systemMemory ? "surface-system" : "surface", member, path);
    if (!ok && outOfVideoMemory > 0) {
      --outOfVideoMemory;
      device->m_lastResult = plat::gpu::kOutOfVideoMemory;
    } else if (!ok) {
      device->m_lastResult = plat::gpu::kInvalidCall;
    }
    return ok;
  }
  // The size is logged in the member's place, so a row can make creation fail by listing
  // "1280x720". Unlike LoadSurface, a failure here leaves the device's last result alone.
  bool CreateSurface(CDD9Surface&, CD3D9*, int32_t w, int32_t h, bool systemMemory) override {
    return Record(systemMemory ? "create-system" : "create",
                  std::to_string(w) + "x" + std::to_string(h), "");
  }
  bool LoadPicture(CDD9Texture&, CD3D9*, const char* member, const char* path) override {
    return Record("picture", member, path);
  }
  bool LoadKG(CDD9Texture&, CD3D9*, const char* member, const char* path) override {
    return Record("kg", member, path);
  }
  bool LoadSound(CSoundWrap&, CDSObj*, const char* member, const char* archive) override {
    return Record("sound", member, archive);
  }
  bool LoadVoice(COGGS&, CDSObj*, const char* member, const char* archive) override {
    return Record("voice", member, archive);
  }
  bool OpenVideo(CVMRVideo&, const char* member, const char* archive) override {
    return Record("video", member, archive);
  }
  // The empty path is dropped from the log, leaving "movie-background M.WMV".
  HRESULT OpenMovieBackground(CFPKWMDX9Reader&, const char* member) override {
    return Record("movie-background", member, "") ? plat::gpu::kOk : plat::gpu::kFail;
  }
  // Logs whether the movie is to loop and reports success whatever Record returns, so a start
  // cannot be made to fail.
  HRESULT StartMovieBackground(CFPKWMDX9Reader&, bool loop) override {
    Record("start", loop ? "loop" : "once", "");
    return plat::gpu::kOk;
  }

  std::vector<std::string> calls;
  // Matched against the exact member name, case included, so a localised name and its plain form
  // have to be listed separately.
  std::set<std::string> failing;  // members whose loads fail
  bool failAll = false;
  int outOfVideoMemory = 0;  // the next failing surface loads report lack of video memory
  // Record only ever sets this, so a test that wants a fresh answer must clear it first.
  bool busyAtCall = false;   // the draw gate was closed at some call

 private:
  // Logs the call before deciding its result, so refused loads show up too. While outOfVideoMemory
  // is above zero every kind of call fails, but only LoadSurface lowers the count.
  bool Record(const std::string& kind, const std::string& member, const std::string& path) {
    if (app_.drawGate.Busy()) busyAtCall = true;
    calls.push_back(kind + " " + member + (path.empty() ? "" : " " + path));
    return !failAll && !failing.count(member) && outOfVideoMemory == 0;
  }
  const CQuillon& app_;
};

// Runs the real loaders against RecordingMedia, so the tables can name files that do not exist and
// a test compares the log of requests instead of pictures or sound.
class LoaderTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<CQuillon>();
    media = std::make_unique<RecordingMedia>(*app);
    // Must be in place before the first load, since this is where the loaders send their requests.
    app->media = media.get();
    app->env.installFolder = "inst";
    // Archive code 99 leads here, as in "inst\patch99.fpk".
    app->content.patchArchive = "patch99.fpk";
    // Content slot 2 is reached by archive code 52. Slot 3, code 53, is left unset on purpose.
    app->content.dlcArchives[2] = "patch02.fpk";
    // Each text names its key, then the arguments.
    const char* const keys[][2] = {
        {"fileCGIDOutofBounds", " %d %d"},  {"fileInvalidCGID", " %d"},
        {"fileNotCGButKG", " %d"},          {"fileInvalidCGType", " %d"},
        {"fileLoadBGMVFailure", " %d %s"},  {"fileKGIDOutofBounds", " %d %d"},
        {"fileInvalidKGID", " %d"},         {"fileInvalidKGType", " %d"},
        {"fileTexNoOutofBounds", " %d %d"}, {"fileFCGIDOutofBounds", " %d"},
        {"fileInvalidFCGType", " [%s]"},    {"fileLoadCVFailure", " %d %d %d"},
        {"fileLoadBGCVFailure", " %d"}};
    std::string table;
    // Each line reads like "fileInvalidCGID=fileInvalidCGID %d", so the text of a box shows both
    // which message was chosen and which arguments it was given.
    for (const auto& k : keys) table += std::string(k[0]) + "=" + k[0] + k[1] + "\n";
    app->messages.Parse(table.c_str());
    // Ids left out here matter as much as those filled in: image 2, bgm 2 and movie 1 stay empty
    // for the rows that load an empty id.
    SetImage(0, "BG.BMP", kResourcePicture, 0);
    SetImage(1, "EV.KG", kResourceKG, 0);
    SetImage(3, "TFA.EMT", kResourceSpecial, 0);
    SetImage(4, "M.WMV", kResourceMovieBackground, 0);
    // Code 1 selects the second picture archive, cg2.fpk.
    SetImage(5, "C2.BMP", kResourcePicture, 1);
    SetImage(6, "P.BMP", kResourcePicture, 99);
    SetImage(7, "D.BMP", kResourcePicture, 52);
    SetImage(8, "E.BMP", kResourcePicture, 53);  // content slot 3 is absent
    SetImage(9, "F.KG", kResourceKG, 0);
    SetImage(10, "K.EMT", kResourceSpecialKG, 0);
    SetEntry(app->tables().Tables().bgm[0], "m.ogg", kResourceOgg, 0);
    // Code 1 sends music to bgm2.fpk, while the sound effect with code 1 below still comes from
    // se.fpk.
    SetEntry(app->tables().Tables().bgm[1], "w.wav", kResourceSound, 1);
    SetEntry(app->tables().Tables().bgm[3], "d.ogg", kResourceOgg, 52);
    SetEntry(app->tables().Tables().se[0], "s.ogg", kResourceOgg, 0);
    SetEntry(app->tables().Tables().se[1], "t.wav", kResourceSound, 1);
    SetEntry(app->tables().Tables().se[2], "u.ogg", kResourceOgg, 99);
    SetEntry(app->tables().Tables().movie[0], "op.mpg", kResourceMovie, 0);
    // Splits the voices of character 3 over three archives: number 119 is in CV03.FPK, 120 and 130
    // in CV03_1.FPK, 250 in CV03_2.FPK. A division value is thus the first number of the next
    // archive.
    app->tables().Tables().voiceDivisions[3] = {120, 250};
  }
  static void SetEntry(ResourceEntry& e, const char* name, int32_t type, int32_t code) {
    e.name = name;
    e.type = type;
    e.archiveCode = code;
  }
  void SetImage(int id, const char* name, int32_t type, int32_t code) {
    SetEntry(app->tables().Tables().image[id], name, type, code);
  }
  // Selects a language with the code "en", after which the loaders that localise try
  // "title_en.bmp" before "title.bmp". Tests that skip this call see plain names only.
  void English() {
    ParseLanguageFile(app->languages, "name=English\ncode=en\n");
    app->currentLanguage = app->languages.FindByCode("en");
  }
  // Reading also clears the list, so each call returns the boxes raised since the one before. Some
  // tests call it just to discard boxes they expect.
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : Boxes()) out.push_back(Utf8(b.text));
    plat::headless_clear_message_boxes();
    return out;
  }
  std::unique_ptr<CQuillon> app;
  std::unique_ptr<RecordingMedia> media;
};

// One load with everything it should cause: its result, the media requests in order and the box
// texts. The set of failing members comes last and defaults to empty, so a row that expects
// success can omit it.
struct Row {
  const char* what;
  std::function<bool(CQuillon&)> call;
  bool result;
  std::vector<std::string> calls;
  std::vector<std::string> boxes;
  std::set<std::string> failing = {};
};

// Runs the rows in order on one application, so state left by a row is there for the next. The
// boxes come through a callback because BoxTexts is a protected member of the fixture.
void RunRows(CQuillon& app, RecordingMedia& media, const std::vector<Row>& rows,
             const std::function<std::vector<std::string>()>& boxes) {
  for (const Row& r : rows) {
    media.calls.clear();
    // Replaced for each row, so failures asked for by one row cannot leak into the next.
    media.failing = r.failing;
    // The load has to run before the log and the boxes are compared. EXPECT lets the remaining
    // rows run after a mismatch, and r.what names the row that failed.
    EXPECT_EQ(r.result, r.call(app)) << r.what;
    EXPECT_EQ(r.calls, media.calls) << r.what;
    EXPECT_EQ(r.boxes, boxes()) << r.what;
  }
}

// With English selected, loads by id still ask for the name in the table, while slot and chip
// pictures try the "_en" name first and the plain one second. The suffix goes before the extension
// and keeps its case: "b.KG" becomes "b_en.KG".
TEST_F(LoaderTest, PicturesByIdAndName) {
  English();
  // Among the less obvious rows, white still succeeds when both creations are refused, LoadKG
  // loads an ordinary picture as "picture", and LoadFCG reads fcg.fpk even for image 6, whose code
  // is 99. A null archive name means chip.fpk.
  const std::vector<Row> rows = {
      {"a CG",
       [](CQuillon& a) { return a.loaders().LoadCG(0, 0); },
       true,
       {"surface BG.BMP inst\\cg.fpk"},
       {}},
      {"code 1: the second archive",
       [](CQuillon& a) { return a.loaders().LoadCG(5, 1); },
       true,
       {"surface C2.BMP inst\\cg2.fpk"},
       {}},
      {"code 99: the patch",
       [](CQuillon& a) { return a.loaders().LoadCG(6, 6); },
       true,
       {"surface P.BMP inst\\patch99.fpk"},
       {}},
      {"code 52: content slot 2",
       [](CQuillon& a) { return a.loaders().LoadCG(7, 0); },
       true,
       {"surface D.BMP inst\\patch02.fpk"},
       {}},
      {"an absent slot reads loose files",
       [](CQuillon& a) { return a.loaders().LoadCG(8, 0); },
       true,
       {"surface E.BMP"},
       {}},
      {"black",
       [](CQuillon& a) { return a.loaders().LoadCG(kBlackImageId, 2); },
       true,
       {"create 1280x720"},
       {}},
      {"white in system memory",
       [](CQuillon& a) { return a.loaders().LoadCG(kWhiteImageId, 0); },
       true,
       {"create 1280x720", "create-system 1280x720"},
       {},
       {"1280x720"}},
      {"a failed CG has no box",
       [](CQuillon& a) { return a.loaders().LoadCG(0, 0); },
       false,
       {"surface BG.BMP inst\\cg.fpk"},
       {},
       {"BG.BMP"}},
      {"KG",
       [](CQuillon& a) { return a.loaders().LoadKG(1, 3); },
       true,
       {"kg EV.KG inst\\cg.fpk"},
       {}},
      {"KG slot of a CG",
       [](CQuillon& a) { return a.loaders().LoadKG(0, 89); },
       true,
       {"picture BG.BMP inst\\cg.fpk"},
       {}},
      {"slot picture, localised first",
       [](CQuillon& a) { return a.loaders().LoadImageSlot("title.bmp", 3, nullptr); },
       true,
       {"picture title_en.bmp inst\\chip.fpk", "picture title.bmp inst\\chip.fpk"},
       {},
       {"title_en.bmp"}},
      {"slot KG from a named archive",
       [](CQuillon& a) { return a.loaders().LoadImageSlot("b.KG", 0, "sys.fpk"); },
       true,
       {"kg b_en.KG inst\\sys.fpk"},
       {}},
      {"slot of another kind",
       [](CQuillon& a) { return a.loaders().LoadImageSlot("a.gif", 3, nullptr); },
       false,
       {},
       {}},
      {"slot fails without a box",
       [](CQuillon& a) { return a.loaders().LoadImageSlot("x.png", 3, nullptr); },
       false,
       {"picture x_en.png inst\\chip.fpk", "picture x.png inst\\chip.fpk"},
       {},
       {"x_en.png", "x.png"}},
      {"face KG, always fcg.fpk",
       [](CQuillon& a) { return a.loaders().LoadFCG(9); },
       true,
       {"kg F.KG inst\\fcg.fpk"},
       {}},
      {"face picture",
       [](CQuillon& a) { return a.loaders().LoadFCG(6); },
       true,
       {"picture P.BMP inst\\fcg.fpk"},
       {}},
      {"chip picture",
       [](CQuillon& a) { return a.loaders().LoadChipPicture("map.png", nullptr); },
       true,
       {"surface map_en.png inst\\chip.fpk"},
       {}},
      {"chip picture, plain name second",
       [](CQuillon& a) { return a.loaders().LoadChipPicture("map.png", "x.fpk"); },
       false,
       {"surface map_en.png inst\\x.fpk", "surface map.png inst\\x.fpk"},
       {},
       {"map_en.png", "map.png"}},
  };
  RunRows(*app, *media, rows, [this] { return BoxTexts(); });
}

// Checks each bound from outside: picture ids end before 8000, CG indexes before 7 and texture
// slots before 90. Apart from the movie background, a refused load must leave the log empty, which
// shows that the checks come before any request.
TEST_F(LoaderTest, EveryPictureFailureBoxWithItsArguments) {
  // The box arguments are the id and then the index or slot. Black and white have ids at the
  // bottom of the int32 range, -2147483648 and -2147483647; the special picture box prints the
  // second in hex as 80000001. That box has no key in the table built by SetUp, so its full text
  // is compared.
  const std::vector<Row> rows = {
      {"CG one past",
       [](CQuillon& a) { return a.loaders().LoadCG(8000, 0); },
       false,
       {},
       {"fileCGIDOutofBounds 8000 0"}},
      {"CG -2",
       [](CQuillon& a) { return a.loaders().LoadCG(-2, 0); },
       false,
       {},
       {"fileCGIDOutofBounds -2 0"}},
      {"CG index 7",
       [](CQuillon& a) { return a.loaders().LoadCG(0, 7); },
       false,
       {},
       {"fileCGIDOutofBounds 0 7"}},
      {"black index 7",
       [](CQuillon& a) { return a.loaders().LoadCG(kBlackImageId, 7); },
       false,
       {},
       {"fileCGIDOutofBounds -2147483648 7"}},
      {"white index -1",
       [](CQuillon& a) { return a.loaders().LoadCG(kWhiteImageId, -1); },
       false,
       {},
       {"fileCGIDOutofBounds -2147483647 -1"}},
      {"CG of an empty id",
       [](CQuillon& a) { return a.loaders().LoadCG(2, 0); },
       false,
       {},
       {"fileInvalidCGID 2"}},
      {"CG of a KG",
       [](CQuillon& a) { return a.loaders().LoadCG(1, 0); },
       false,
       {},
       {"fileNotCGButKG 1"}},
      {"CG of a special picture",
       [](CQuillon& a) { return a.loaders().LoadCG(3, 0); },
       false,
       {},
       {"fileInvalidCGType 3"}},
      {"movie background fails",
       [](CQuillon& a) { return a.loaders().LoadCG(4, 0); },
       false,
       {"movie-background M.WMV"},
       {"fileLoadBGMVFailure 4 M.WMV"},
       {"M.WMV"}},
      {"KG one past",
       [](CQuillon& a) { return a.loaders().LoadKG(8000, 3); },
       false,
       {},
       {"fileKGIDOutofBounds 8000 3"}},
      {"KG -2",
       [](CQuillon& a) { return a.loaders().LoadKG(-2, 3); },
       false,
       {},
       {"fileKGIDOutofBounds -2 3"}},
      {"KG slot 90",
       [](CQuillon& a) { return a.loaders().LoadKG(1, 90); },
       false,
       {},
       {"fileKGIDOutofBounds 1 90"}},
      {"KG slot -1",
       [](CQuillon& a) { return a.loaders().LoadKG(1, -1); },
       false,
       {},
       {"fileKGIDOutofBounds 1 -1"}},
      {"KG of an empty id",
       [](CQuillon& a) { return a.loaders().LoadKG(2, 3); },
       false,
       {},
       {"fileInvalidKGID 2"}},
      {"KG of a special picture",
       [](CQuillon& a) { return a.loaders().LoadKG(10, 3); },
       false,
       {},
       {"fileInvalidKGType 10"}},
      {"slot 90",
       [](CQuillon& a) { return a.loaders().LoadImageSlot("a.kg", 90, nullptr); },
       false,
       {},
       {"fileTexNoOutofBounds 90 90"}},
      {"slot -1",
       [](CQuillon& a) { return a.loaders().LoadImageSlot("a.kg", -1, nullptr); },
       false,
       {},
       {"fileTexNoOutofBounds -1 90"}},
      {"slot without a name",
       [](CQuillon& a) { return a.loaders().LoadImageSlot(nullptr, 3, nullptr); },
       false,
       {},
       {"fileTexNoOutofBounds 3 90"}},
      {"face one past",
       [](CQuillon& a) { return a.loaders().LoadFCG(8000); },
       false,
       {},
       {"fileFCGIDOutofBounds 8000"}},
      {"face -2",
       [](CQuillon& a) { return a.loaders().LoadFCG(-2); },
       false,
       {},
       {"fileFCGIDOutofBounds -2"}},
      {"face of an empty id",
       [](CQuillon& a) { return a.loaders().LoadFCG(2); },
       false,
       {},
       {"fileInvalidCGID 2"}},
      {"face of a movie",
       [](CQuillon& a) { return a.loaders().LoadFCG(4); },
       false,
       {},
       {"fileInvalidFCGType []"}},
      {"special picture on a standing character",
       [](CQuillon& a) { return a.loaders().LoadSpecialCG(kWhiteImageId, 2); },
       false,
       {},
       {"立ちキャラに特殊CGが指定された\nIndex:2\nNo:80000001"}},
      {"special black picture as the background",
       [](CQuillon& a) { return a.loaders().LoadSpecialCG(kBlackImageId, 6); },
       true,
       {"create 1280x720"},
       {}},
      {"special picture marks only",
       [](CQuillon& a) { return a.loaders().LoadSpecialCG(3, 2); },
       true,
       {},
       {}},
  };
  RunRows(*app, *media, rows, [this] { return BoxTexts(); });
}

// Sound and movie loads refuse a bad or empty id with a plain false and no box; only a failed
// voice or background voice raises one. The archive names carry no install folder here, unlike
// those of the pictures.
TEST_F(LoaderTest, SoundsAndMoviesById) {
  English();
  // Voice numbers are padded to four digits, so 7 becomes "0007_en.ogg". A system voice uses the
  // same divisions but is requested as a "sound". The movie row changes only the archive, from
  // movie_en.fpk to movie.fpk, and asks for "op_en.mpg" both times, so failing that one name fails
  // the load.
  const std::vector<Row> rows = {
      {"Ogg BGM",
       [](CQuillon& a) { return a.loaders().LoadBGM(0); },
       true,
       {"sound m.ogg bgm.fpk"},
       {}},
      {"other BGM: the second archive",
       [](CQuillon& a) { return a.loaders().LoadBGM(1); },
       true,
       {"sound w.wav bgm2.fpk"},
       {}},
      {"BGM of content slot 2",
       [](CQuillon& a) { return a.loaders().LoadBGM(3); },
       true,
       {"sound d.ogg patch02.fpk"},
       {}},
      {"empty BGM", [](CQuillon& a) { return a.loaders().LoadBGM(2); }, false, {}, {}},
      {"BGM one past", [](CQuillon& a) { return a.loaders().LoadBGM(60); }, false, {}, {}},
      {"BGM -2", [](CQuillon& a) { return a.loaders().LoadBGM(-2); }, false, {}, {}},
      {"SE", [](CQuillon& a) { return a.loaders().LoadSE(0); }, true, {"sound s.ogg se.fpk"}, {}},
      {"SE code 1",
       [](CQuillon& a) { return a.loaders().LoadSE(1); },
       true,
       {"sound t.wav se.fpk"},
       {}},
      {"SE patch",
       [](CQuillon& a) { return a.loaders().LoadSystemSE(2); },
       true,
       {"sound u.ogg patch99.fpk"},
       {}},
      {"SE one past", [](CQuillon& a) { return a.loaders().LoadSE(700); }, false, {}, {}},
      {"system SE -2", [](CQuillon& a) { return a.loaders().LoadSystemSE(-2); }, false, {}, {}},
      {"a failed SE has no box",
       [](CQuillon& a) { return a.loaders().LoadSE(0); },
       false,
       {"sound s.ogg se.fpk"},
       {},
       {"s.ogg"}},
      {"voice before the first division",
       [](CQuillon& a) { return a.loaders().LoadCV(3, 119, false); },
       true,
       {"voice 0119_en.ogg CV03.FPK"},
       {}},
      {"voice in the second archive",
       [](CQuillon& a) { return a.loaders().LoadCV(3, 130, false); },
       true,
       {"voice 0130_en.ogg CV03_1.FPK", "voice 0130.ogg CV03_1.FPK"},
       {},
       {"0130_en.ogg"}},
      {"voice in the third archive",
       [](CQuillon& a) { return a.loaders().LoadCV(3, 250, false); },
       true,
       {"voice 0250_en.ogg CV03_2.FPK"},
       {}},
      {"system voice",
       [](CQuillon& a) { return a.loaders().LoadCV(3, 120, true); },
       true,
       {"sound 0120_en.ogg CV03_1.FPK"},
       {}},
      {"voice fails",
       [](CQuillon& a) { return a.loaders().LoadCV(3, 130, false); },
       false,
       {"voice 0130_en.ogg CV03_1.FPK", "voice 0130.ogg CV03_1.FPK"},
       {"fileLoadCVFailure 3 130 1"},
       {"0130_en.ogg", "0130.ogg"}},
      {"character 120",
       [](CQuillon& a) { return a.loaders().LoadCV(120, 1, false); },
       false,
       {},
       {}},
      {"character -1", [](CQuillon& a) { return a.loaders().LoadCV(-1, 1, false); }, false, {}, {}},
      {"background voice",
       [](CQuillon& a) { return a.loaders().LoadBGCV(7); },
       true,
       {"sound 0007_en.ogg bgcv.fpk"},
       {}},
      {"background voice fails",
       [](CQuillon& a) { return a.loaders().LoadBGCV(7); },
       false,
       {"sound 0007_en.ogg bgcv.fpk", "sound 0007.ogg bgcv.fpk"},
       {"fileLoadBGCVFailure 7"},
       {"0007_en.ogg", "0007.ogg"}},
      {"movie: localised archive, then movie.fpk",
       [](CQuillon& a) { return a.loaders().LoadVideo(0); },
       false,
       {"video op_en.mpg movie_en.fpk", "video op_en.mpg movie.fpk"},
       {},
       {"op_en.mpg"}},
      {"empty movie", [](CQuillon& a) { return a.loaders().LoadVideo(1); }, false, {}, {}},
      {"movie one past", [](CQuillon& a) { return a.loaders().LoadVideo(40); }, false, {}, {}},
      {"movie -2", [](CQuillon& a) { return a.loaders().LoadVideo(-2); }, false, {}, {}},
  };
  RunRows(*app, *media, rows, [this] { return BoxTexts(); });
}

TEST_F(LoaderTest, WithoutALanguageThePlainNameTwiceAndUseImaSe) {
  // Failing everything brings out both movie attempts; with no language selected they come out
  // identical.
  media->failAll = true;
  EXPECT_FALSE(app->loaders().LoadVideo(0));
  EXPECT_EQ((std::vector<std::string>{"video op.mpg movie.fpk", "video op.mpg movie.fpk"}),
            media->calls);
  media->failAll = false;
  // With this set, effect 0 moves from se.fpk to se2.fpk, while effect 1 stays in se.fpk.
  app->env.useIma = 1;
  for (int32_t id : {0, 1}) {
    media->calls.clear();
    EXPECT_TRUE(app->loaders().LoadSE(id));
    // at() throws if the loader asked for nothing, instead of reading past the end of the log.
    EXPECT_EQ(std::string(id == 0 ? "sound s.ogg se2.fpk" : "sound t.wav se.fpk"),
              media->calls.at(0));
  }
  // A replacement list entry moves the background voice to the archive that names it.
  app->tables().Tables().replaceList.push_back(ReplaceEntry{kReplaceData, 99, "0007.OGG"});
  // The list entry spells the name "0007.OGG", but the loader asks for "0007.ogg", so the match
  // ignores case. The entry's code 99 is what points to patch99.fpk.
  media->calls.clear();
  EXPECT_TRUE(app->loaders().LoadBGCV(7));
  EXPECT_EQ(std::string("sound 0007.ogg patch99.fpk"), media->calls.at(0));
}

// A channel that is switched off counts as a success, so callers need not tell it apart from a
// load that worked.
TEST_F(LoaderTest, SwitchedOffChannelsLoadNothingAndSucceed) {
  // This device is never started, so the load fails yet still leaves an active object. Without
  // one, the null check further down would pass even if LoadBGM had not emptied the channel.
  CDSObj device;
  app->sound().bgm().Load(&device, "old.ogg", "");  // fails, but leaves an object in the channel
  app->system.bgmOff = 1;
  app->system.seOff = 1;
  app->system.systemSeOff = 1;
  app->system.voiceOff = 1;
  app->system.bgcvOff = 1;
  EXPECT_TRUE(app->loaders().LoadBGM(0));
  EXPECT_TRUE(app->loaders().LoadSE(0));
  EXPECT_TRUE(app->loaders().LoadSystemSE(0));
  EXPECT_TRUE(app->loaders().LoadCV(3, 1, false));
  EXPECT_TRUE(app->loaders().LoadCV(3, 1, true));
  EXPECT_TRUE(app->loaders().LoadBGCV(1));
  // Shows that the successes above came from the switches and not from a load.
  EXPECT_TRUE(media->calls.empty());
  EXPECT_EQ(nullptr, app->sound().bgm().active) << "the BGM channel is emptied all the same";
  // The id bound comes first for the table sounds.
  EXPECT_FALSE(app->loaders().LoadBGM(60));
}

// The mark depends on the id being valid, not on the picture being loadable, so a refused KG
// counts as seen.
TEST_F(LoaderTest, SeenMarksAreSetBeforeTheTypeChecksButNotInReplayMode) {
  EXPECT_FALSE(app->loaders().LoadCG(1, 0));  // a KG: refused, but marked seen
  EXPECT_EQ(1, app->persistent.cgSeen[1]);
  // Image 10 is refused by LoadKG, but LoadSpecialCG accepts it, marks it and requests nothing.
  EXPECT_TRUE(app->loaders().LoadSpecialCG(10, 2));
  EXPECT_EQ(1, app->persistent.cgSeen[10]);
  EXPECT_TRUE(app->loaders().LoadCG(kBlackImageId, 0));
  // From here on loads still succeed but must leave no mark.
  app->replayMode = 1;
  EXPECT_TRUE(app->loaders().LoadCG(0, 0));
  EXPECT_TRUE(app->loaders().LoadSpecialCG(3, 2));
  EXPECT_EQ(0, app->persistent.cgSeen[0]);
  EXPECT_EQ(0, app->persistent.cgSeen[3]);
  // Adding up the whole array catches a mark on any unexpected id; the two expected ones are ids 1
  // and 10.
  int marked = 0;
  for (int32_t v : app->persistent.cgSeen) marked += v;
  EXPECT_EQ(2, marked) << "nothing else, black included, is marked";
  BoxTexts();
}

// The reset belongs to the attempt and not to its success: an id out of range restores the full
// viewport as well.
TEST_F(LoaderTest, BackgroundsResetTheViewportAndTheMovieBackground) {
  struct Case {
    const char* what;
    std::function<bool(CQuillon&)> call;
    bool resets;
    uint8_t movie;  // movieBackground afterwards
  };
  const Case cases[] = {
      {"still CG", [](CQuillon& a) { return a.loaders().LoadCG(0, 0); }, true, 0},
      {"black", [](CQuillon& a) { return a.loaders().LoadCG(kBlackImageId, 0); }, true, 0},
      {"refused id", [](CQuillon& a) { return a.loaders().LoadCG(8000, 0); }, true, 0},
      {"movie background looping", [](CQuillon& a) { return a.loaders().LoadCG(4, 0); }, true, 1},
      {"chip picture", [](CQuillon& a) { return a.loaders().LoadChipPicture("m.png", nullptr); },
       true, 0},
      {"KG", [](CQuillon& a) { return a.loaders().LoadKG(1, 0); }, false, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from a custom viewport and a set movie flag, so a loader that resets
    // nothing is told apart from one that does. The flag ends at 1 for the movie background, which
    // plays, and for the KG, which leaves it alone.
    app->viewports().Set(10, 20, 30, 40);
    app->movieBackground = 1;
    // The result is ignored, because one of these loads is meant to fail.
    c.call(*app);
    if (c.resets) {
      EXPECT_EQ(1280, app->viewports().View().right) << c.what;
      EXPECT_EQ(720, app->viewports().View().bottom) << c.what;
      // The viewport started at 10, 20, so a sum of zero shows that both edges went back to the
      // origin.
      EXPECT_EQ(0, app->viewports().View().left + app->viewports().View().top) << c.what;
      EXPECT_EQ(0, app->viewports().Custom()) << c.what;
    } else {
      EXPECT_EQ(30, app->viewports().View().right) << c.what;
      EXPECT_EQ(1, app->viewports().Custom()) << c.what;
    }
    EXPECT_EQ(c.movie, app->movieBackground) << c.what;
  }
  media->calls.clear();
  // The same movie at index 1 is started once.
  EXPECT_TRUE(app->loaders().LoadCG(4, 1));
  EXPECT_EQ((std::vector<std::string>{"movie-background M.WMV", "start once"}), media->calls);
  // Discards the box raised by the refused id.
  BoxTexts();
}

// A load gets two tries in video memory and then one in system memory, and nothing after that.
TEST_F(LoaderTest, OutOfVideoMemoryRetriesThenUsesSystemMemory) {
  struct Case {
    int failures;
    bool result;
    std::vector<std::string> calls;
  };
  const std::string v = "surface BG.BMP inst\\cg.fpk", s = "surface-system BG.BMP inst\\cg.fpk";
  // The count is the number of tries that fail. One is cured by the second try, two leave the
  // system memory try to succeed, and three use up all the tries, so the load returns false.
  const Case cases[] = {{1, true, {v, v}}, {2, true, {v, v, s}}, {3, false, {v, v, s}}};
  for (const Case& c : cases) {
    media->calls.clear();
    media->outOfVideoMemory = c.failures;
    EXPECT_EQ(c.result, app->loaders().LoadCG(0, 0)) << c.failures;
    EXPECT_EQ(c.calls, media->calls) << c.failures;
    // Clears any count a case left unused, so that it cannot fail the loads of the next one.
    media->outOfVideoMemory = 0;
  }
  // Any other failure is not retried.
  media->calls.clear();
  // A member listed here fails with kInvalidCall, so one request is expected.
  media->failing = {"BG.BMP"};
  EXPECT_FALSE(app->loaders().LoadCG(0, 0));
  EXPECT_EQ(1u, media->calls.size());
  EXPECT_TRUE(BoxTexts().empty());
}

// A cache loader that always succeeds, without a device.
class AcceptingCacheLoader : public ImageCacheLoader {
 public:
  // Reports success without touching the texture, which is enough for the cache to count the slot
  // as used.
  bool LoadKG(CDD9Texture&, CD3D9*, const char*, const char*) override { return true; }
};

// The cache is given up only to free video memory, so the test needs both kinds of failure: an
// ordinary one that must leave the slot and lack of memory that must clear it.
TEST_F(LoaderTest, OutOfVideoMemoryFirstEmptiesTheImageCache) {
  AcceptingCacheLoader loader;
  // The loader and the device have to be set before Load can fill a slot.
  app->imageCache.Edit(app->WaitForDrawThread()).SetLoader(&loader);
  app->imageCache.Edit(app->WaitForDrawThread())
      .SetDevice(&app->d3d.Edit(app->WaitForDrawThread()));
  app->imageCache.Edit(app->WaitForDrawThread()).Load("KA.KG");
  // Fatal, because an empty slot at this point would make the final check pass for nothing.
  ASSERT_TRUE(app->imageCache->IsSlotUsed(0));
  media->failing = {"BG.BMP"};
  EXPECT_FALSE(app->loaders().LoadCG(0, 0));
  EXPECT_TRUE(app->imageCache->IsSlotUsed(0)) << "only lack of video memory empties it";
  media->failing.clear();
  // The first try fails for lack of memory and the retry succeeds, by which time the cached
  // picture must be gone.
  media->outOfVideoMemory = 1;
  EXPECT_TRUE(app->loaders().LoadCG(0, 0));
  EXPECT_FALSE(app->imageCache->IsSlotUsed(0));
  // The loader is a local of this test and the application outlives it, so it is detached before
  // it is destroyed.
  app->imageCache.Edit(app->WaitForDrawThread()).SetLoader(nullptr);
  app->imageCache.Edit(app->WaitForDrawThread()).SetDevice(nullptr);
}

// Sound loads run straight through while a draw is in progress; loads of pictures and movies must
// wait for the gate to open.
TEST_F(LoaderTest, ABusyDrawDelaysPictureLoadersOnly) {
  // Closed on the test's own thread, with nobody to open it, so a sound loader that waited would
  // hang the test here.
  app->drawGate.Close();
  EXPECT_TRUE(app->loaders().LoadBGM(0));
  EXPECT_TRUE(app->loaders().LoadSE(0));
  EXPECT_TRUE(app->loaders().LoadCV(3, 1, false));
  EXPECT_TRUE(app->loaders().LoadBGCV(1));
  // Also proves that the gate really was closed when the requests came in.
  EXPECT_TRUE(media->busyAtCall) << "sound loaders do not wait";
  EXPECT_EQ(4u, media->calls.size());
  // The flag stays set once raised, so it must be cleared before the picture loaders are judged by
  // it.
  media->busyAtCall = false;
  media->calls.clear();

  // Each entry must reach the media layer, since an empty log is a failure below. The special
  // black picture therefore uses index 6, where it is created as a background.
  const std::vector<std::function<void(CQuillon&)>> pictures = {
      [](CQuillon& a) { a.loaders().LoadCG(0, 0); },
      [](CQuillon& a) { a.loaders().LoadKG(1, 0); },
      [](CQuillon& a) { a.loaders().LoadImageSlot("a.kg", 0, nullptr); },
      [](CQuillon& a) { a.loaders().LoadFCG(9); },
      [](CQuillon& a) { a.loaders().LoadChipPicture("m.png", nullptr); },
      [](CQuillon& a) { a.loaders().LoadVideo(0); },
      [](CQuillon& a) { a.loaders().LoadSpecialCG(kBlackImageId, 6); },
  };
  for (size_t i = 0; i < pictures.size(); ++i) {
    // Closed again each time round, because the gate is opened at the end of every pass.
    app->drawGate.Close();
    // Written by the loader thread while this one polls it, hence atomic.
    std::atomic<bool> done{false};
    // Captures by reference are valid because the thread is joined before the pass ends.
    std::thread loader([&] {
      pictures[i](*app);
      done = true;
    });
    // Gives a loader that does not wait up to 2000 yields to finish and be caught, without
    // stalling the test when the loader waits as it should.
    for (int spin = 0; spin < 2000 && !done; ++spin) std::this_thread::yield();
    // EXPECT and not ASSERT: returning here would destroy a thread that is still joinable, which
    // ends the program.
    EXPECT_FALSE(done.load()) << "loader " << i << " ran while a draw was busy";
    // Has to come before the join, or both threads would wait for each other forever.
    app->drawGate.Open();
    loader.join();
    // Read after the join, so the plain flag and log need no lock of their own.
    EXPECT_FALSE(media->busyAtCall) << "loader " << i;
    EXPECT_FALSE(media->calls.empty()) << "loader " << i;
    media->calls.clear();
  }
  BoxTexts();
}

TEST(SoundWrapTest, TheLastPathComponentsExtensionChoosesTheObject) {
  struct Case {
    const char* member;
    bool ogg;
  };
  // Only the text after the last slash or backslash counts, and there only the last extension:
  // "d.ogg/b.wav" and "a.ogg.wav" are not Ogg, ".Ogg" is. The name with byte 5C, the backslash,
  // gives Ogg whether or not that byte is taken as a separator.
  const Case cases[] = {{"a.OGG", true}, {"d.ogg/b.wav", false}, {"x", false},
                        {"b.ogg", true}, {"d.ogg\\x", false},    {"\x95\x5C.ogg", true},
                        {".Ogg", true},  {"a.ogg.wav", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.ogg, IsOggMemberName(c.member)) << c.member;
    // A new holder for each case, so an object seen afterwards was made by this load.
    CSoundWrap holder;
    CDSObj device;  // never started: every load fails
    EXPECT_FALSE(holder.Load(&device, c.member, "missing.fpk")) << c.member;
    EXPECT_EQ(c.ogg, holder.ogg != nullptr) << c.member;
    EXPECT_EQ(!c.ogg, holder.wav != nullptr) << c.member;
    ASSERT_NE(nullptr, holder.active) << "a failed load stays the active object";
    // The object left by a failed load must accept the usual calls: it reports that it is not
    // playing, refuses to loop and can be stopped.
    EXPECT_FALSE(holder.IsPlaying());
    EXPECT_FALSE(holder.PlayLoop());
    holder.Stop();
    // Release has to clear the active pointer along with both owners, or it would point at a
    // destroyed object.
    holder.Release();
    EXPECT_EQ(nullptr, holder.active);
    EXPECT_EQ(nullptr, holder.ogg);
    EXPECT_EQ(nullptr, holder.wav);
  }
  // A holder that never loaded anything has no active object, yet the same calls must work and
  // return false.
  CSoundWrap empty;
  EXPECT_FALSE(empty.PlayLoop());
  EXPECT_FALSE(empty.IsPlaying());
  empty.Stop();
}

// One holder keeps at most one kind of object, so loading a wave file after an Ogg file must drop
// the Ogg object even though both loads fail here.
TEST(SoundWrapTest, ALoadReplacesTheHeldObject) {
  CSoundWrap holder;
  CDSObj device;
  holder.Load(&device, "a.ogg", "");
  holder.Load(&device, "b.wav", "");
  EXPECT_EQ(nullptr, holder.ogg);
  EXPECT_NE(nullptr, holder.wav);
  // The active pointer must follow the new object, since playing and stopping go through it.
  EXPECT_EQ(holder.wav.get(), holder.active);
}

}  // namespace
