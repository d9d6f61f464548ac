// The CG gallery of stage 20 and the reminiscence of stage 21 through the dispatcher and the
// draw thread: page builds by seen marks and locks, viewing a slot's seen variants, a KG entry
// on black, the keys, the ways out with the stage and context stacks as they were, and a
// replay whose scene does not load. Also the tables behind them: edge scrolling, percentages
// and the reminiscence's scene numbers and pages.
#include "screens/gallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "screens/extras_kit.h"
#include "screens/gallery_definition.h"
#include "screens/list_parts.h"
#include "screens/reminiscence.h"
#include "tests/screens/screen_fixture.h"

namespace {

std::tuple<int, int, int, int> R(const plat::Rect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

using screentest::ScreenTest;

constexpr int32_t kGallery = 20, kReminiscence = 21;
constexpr uint32_t kMeshide = 0x100000;

TEST(GalleryTables, EdgeScrollSteps) {
  const std::vector<std::pair<int32_t, int32_t>> cases = {
      {0, -8}, {16, -8}, {17, -2}, {99, -2}, {100, 0}, {1180, 0}, {1181, 2}, {1263, 2}, {1264, 8},
  };
  for (const auto& [x, step] : cases) EXPECT_EQ(step, EdgeScrollStep(x, 1280)) << x;
  EXPECT_EQ(2, EdgeScrollStep(621, 720));
  EXPECT_EQ(8, EdgeScrollStep(704, 720));
}

std::pair<int64_t, int64_t> P(const SlotProgress& p) {
  return {p.seen, p.count};
}

TEST(GalleryTables, PercentageOverShownGroupsAndTable) {
  auto app = std::make_unique<CQuillon>();
  CGDefinition def;
  ResetCGDefinition(def, 2);
  // 250 pictures in group 0 and 1, one seen less than all: 249 * 100 / 250 = 99.6.
  def.entries[0][0][0] = CGEntry{0, 200};
  def.entries[1][7][8] = CGEntry{300, 50};
  // Outside the shown groups, and reaching past the table: never counted as seen.
  def.entries[2][0][0] = CGEntry{500, 10};
  for (int i = 0; i < 200; ++i) app->persistent.cgSeen[size_t(i)] = 1;
  for (int i = 300; i < 349; ++i) app->persistent.cgSeen[size_t(i)] = 1;
  EXPECT_EQ(99, GalleryPercentage(*app, def));
  app->persistent.cgSeen[349] = 1;
  EXPECT_EQ(100, GalleryPercentage(*app, def));
  def.entries[0][0][1] = CGEntry{7998, 4};  // 7998, 7999 seen, 8000 and 8001 do not exist
  app->persistent.cgSeen[7998] = app->persistent.cgSeen[7999] = 1;
  EXPECT_EQ(std::make_pair(int64_t(2), int64_t(4)), P(CountSeen(*app, 7998, 4)));
  EXPECT_EQ(99, GalleryPercentage(*app, def));
  // Empty slots and negative counts are no pictures.
  EXPECT_EQ(std::make_pair(int64_t(0), int64_t(0)), P(CountSeen(*app, 5, -2)));
  EXPECT_EQ(std::make_pair(int64_t(0), int64_t(0)), P(CountSeen(*app, -1, 3)));
}

struct ReminiscenceCase {
  const char* sst;
  int32_t groups;
  std::vector<int32_t> scenes, pages;
  int32_t percentage;
};

TEST(ReminiscenceTables, GroupsPagesAndScenes) {
  auto app = std::make_unique<CQuillon>();
  app->specialScenes.Init();
  app->specialScenes.Parse("remicharcount=8,8,8\n");
  const ReminiscenceScene s = RegularScene(*app, 1, 3);
  EXPECT_EQ(123, s.seenFlag);
  EXPECT_EQ('W' - 'A', s.act);
  EXPECT_EQ(2000, s.scene);
  EXPECT_EQ(30, s.part);

  const ReminiscenceCase cases[] = {
      // Nine scenes and ten appended ones: one regular page and two appended pages.
      {"remicharcount=9,2\nappenditem=1,3,0,A,1,2\n", 2, {9, 2}, {3, 1}, 0},
      {"remicharcount=12\n", 1, {12}, {2}, 0},
      // No list: the default count of groups, each with -1 scenes and no page.
      {"", 8, {-1, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      // Only the first nine groups are shown.
      {"remicharcount=1,1,1,1,1,1,1,1,1,1,1\n", 9, {1, 1, 1, 1, 1, 1, 1, 1, 1},
       {1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
  };
  for (const ReminiscenceCase& c : cases) {
    SCOPED_TRACE(c.sst);
    app = std::make_unique<CQuillon>();
    app->specialScenes.Init();
    std::string text = c.sst;
    if (text.find("appenditem") != std::string::npos)
      for (int i = 1; i < 10; ++i) text += "appenditem=1,4," + std::to_string(i % 9) + ",B,5,6\n";
    app->specialScenes.Parse(text.c_str());
    ReminiscenceState r;
    CountReminiscence(*app, r);
    EXPECT_EQ(c.groups, r.groupCount);
    for (size_t g = 0; g < c.scenes.size(); ++g) {
      EXPECT_EQ(c.scenes[g], r.sceneCount[g]) << g;
      EXPECT_EQ(c.pages[g], r.regularPages[g] + r.appendedPages[g]) << g;
    }
    EXPECT_EQ(c.percentage, r.percentage);
  }
  app = std::make_unique<CQuillon>();
  app->specialScenes.Init();
  app->specialScenes.Parse("remicharcount=8,8,8\nremiflagbase=990\nremiflagparchar=5\n");
  for (int f = 990; f < 1000; ++f) app->persistent.systemFlags[size_t(f)] = 1;
  ReminiscenceState r;
  CountReminiscence(*app, r);
  // Group 0: 990..997, group 1: 995..1002, group 2: 1000..1007; numbers from 1000 on are
  // never seen. 13 of 24.
  EXPECT_EQ(54, r.percentage);
  EXPECT_FALSE(IsSystemFlagOn(*app, 1000));
  EXPECT_FALSE(IsSystemFlagOn(*app, -1));
}

// Pictures by member name: full-screen ones of the size and colour the test gives, KG pictures
// and sheets from the test's folder; sounds are recorded.
class GalleryMedia : public screentest::FolderMedia {
 public:
  using FolderMedia::FolderMedia;
  bool LoadSurface(CDD9Surface& surface, CD3D9* device, const char* member, const char*,
                   bool) override {
    surfaces.emplace_back(member);
    const auto it = pictures.find(member);
    if (it == pictures.end()) return false;
    const auto [w, h, colour] = it->second;
    surface.Release();
    if (!surface.CreateOffscreen(device, w, h, plat::gpu::kFormatX8R8G8B8, false)) return false;
    // Fill takes the colour as red in the low byte.
    surface.Fill((colour >> 16 & 0xFF) | (colour & 0xFF00) | (colour & 0xFF) << 16, 0);
    return true;
  }
  bool LoadSound(CSoundWrap&, CDSObj*, const char* member, const char*) override {
    sounds.emplace_back(member);
    return true;
  }
  std::map<std::string, std::tuple<int, int, uint32_t>> pictures;
  std::vector<std::string> surfaces, sounds;
};

class GalleryScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    galleryMedia = std::make_unique<GalleryMedia>(dir.path());
    app->media = galleryMedia.get();
    gallery = &AttachGalleryScreen(*app);
    reminiscence = &AttachReminiscenceScreen(*app);
    for (const char* sheet : {"cgchip.kg", "cgchip2.kg", "cgchip3.kg", "cgchip4.kg",
                              "remichip2.kg", "remichip3.kg", "remichip4.kg"})
      Picture(sheet, 64, 64, 0xFF808080u);
    Picture("CGTM0100.KG", 765, 429, 0xFF20A020u);
    Picture("K200.KG", 200, 100, 0xFFE02020u);
    Table(100, "P100.BMP", kResourcePicture);
    Table(101, "P101.BMP", kResourcePicture);
    Table(102, "P102.BMP", kResourcePicture);
    Table(200, "K200.KG", kResourceKG);
    galleryMedia->pictures["P100.BMP"] = {1280, 720, 0xFF0000FFu};
    galleryMedia->pictures["P101.BMP"] = {1280, 720, 0xFF00FFFFu};
    galleryMedia->pictures["P102.BMP"] = {1280, 720, 0xFFFFFF00u};
    app->tables().Tables().bgm[1].name = "extras.ogg";
    app->tables().Tables().bgm[1].type = kResourceOgg;
    app->specialScenes.Init();
    app->specialScenes.Parse("cgcharcount=3\ncgflagmask=-1,-1,300\nremicharcount=3\n");
    ResetCGDefinition(gallery->Definition(), 3);
    // Slot 0: three variants of which only the second is seen; slot 1: a seen KG picture;
    // slot 2: a picture never seen.
    gallery->Definition().entries[0][0][0] = CGEntry{100, 3};
    gallery->Definition().entries[0][0][1] = CGEntry{200, 1};
    gallery->Definition().entries[0][0][2] = CGEntry{102, 1};
    app->persistent.cgSeen[101] = 1;
    app->persistent.cgSeen[200] = 1;
    app->persistent.globalFlags[10] = 1;
    app->game.stage = kStageTitle;
  }
  void TearDown() override {
    app->drawGate.AwaitFrameEnd();
    app->media = media.get();
    ScreenTest::TearDown();
  }
  void Table(int id, const char* name, int32_t type) {
    app->tables().Tables().image[id].name = CKMStringU8(name);
    app->tables().Tables().image[id].type = type;
  }
  int32_t Sub(int32_t stage) const { return app->game.subState[stage]; }
  void Open(int32_t stage) {
    app->PushGameStage(stage);
    for (int i = 0; i < 40 && Sub(stage) != kExtrasRunning; ++i) Step();
    ASSERT_EQ(kExtrasRunning, Sub(stage));
  }
  std::vector<int32_t> ButtonIds() {
    std::vector<int32_t> ids;
    app->buttons.ForEachTopButton([&](const ButtonRecord& b) { ids.push_back(b.id); });
    return ids;
  }
  bool HasButton(int32_t id) {
    const std::vector<int32_t> ids = ButtonIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  // The slot's place plus a little.
  void ClickSlot(int s) { Click(456 + 269 * (s % 3) + 40, 105 + 179 * (s / 3) + 40); }

  std::unique_ptr<GalleryMedia> galleryMedia;
  GalleryStage* gallery = nullptr;
  ReminiscenceStage* reminiscence = nullptr;
};

TEST_F(GalleryScreenTest, PageShowsSeenSlotsAndLeavesLockedGroupsOut) {
  Open(kGallery);
  // Group 2 waits for flag 300; group 0 is the current one.
  EXPECT_EQ((std::vector<int32_t>{24, 26, 21, 27, 28, 2, 31, 32}), ButtonIds());
  const CGModeState& m = gallery->State();
  EXPECT_TRUE(m.selectable[0] && m.selectable[1]);
  EXPECT_FALSE(m.selectable[2]);
  // A frame for the unseen slot, but no thumbnail or bar.
  EXPECT_NE(-1, m.sprites.frame[2].index);
  EXPECT_EQ(-1, m.sprites.thumbnail[2].index);
  const Sprite* bar = app->GetSprite(m.sprites.bar[0].layer, m.sprites.bar[0].index);
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(R(plat::Rect{0, 477, 85, 485}), R(bar->source));
  const Sprite* full = app->GetSprite(m.sprites.bar[1].layer, m.sprites.bar[1].index);
  EXPECT_EQ(R(plat::Rect{0, 485, 255, 493}), R(full->source));
  // 2 of 5 pictures: blank, 4, 0.
  EXPECT_EQ(40, m.percentage);
  EXPECT_EQ(std::vector<int>{11}, voices);
  EXPECT_STREQ("CGMode", app->buttons.GetTopContextName());

  app->SetFlag(300, 1);
  app->persistent.globalFlags[10] = 0;
  app->persistent.globalFlags[5] = 1;
  Press(kInputCancel);
  ASSERT_EQ(kStageTitle, app->game.stage);
  Open(kGallery);
  EXPECT_EQ((std::vector<int32_t>{24, 26, 22, 27, 28, 2, 3, 31, 32}), ButtonIds());
}

TEST_F(GalleryScreenTest, ViewingSkipsUnseenVariantsAndMarksNothing) {
  Open(kGallery);
  const std::vector<int> layer0 = UsedSprites(0), layer1 = UsedSprites(1);
  const size_t depth = app->game.stageStack.size();
  ClickSlot(0);
  Step(2);
  ASSERT_EQ(450, Sub(kGallery));
  EXPECT_STREQ("DUMMY", app->buttons.GetTopContextName());
  EXPECT_EQ(1, app->replayMode);
  EXPECT_EQ(0xFF00FFFFu, At(640, 360));  // the second variant, the only one seen
  Press(kInputLeft);
  Step(2);
  EXPECT_EQ(kExtrasRunning, Sub(kGallery));
  // The first and third variants were never loaded, and looking marked nothing.
  EXPECT_EQ(1, std::count(galleryMedia->surfaces.begin(), galleryMedia->surfaces.end(),
                          std::string("P101.BMP")));
  EXPECT_EQ(0, std::count(galleryMedia->surfaces.begin(), galleryMedia->surfaces.end(),
                          std::string("P102.BMP")));
  EXPECT_EQ(0, app->persistent.cgSeen[100]);
  EXPECT_EQ(0, app->persistent.cgSeen[102]);
  EXPECT_EQ(0, app->replayMode);
  EXPECT_STREQ("CGMode", app->buttons.GetTopContextName());
  EXPECT_EQ(layer0, UsedSprites(0));
  EXPECT_EQ(layer1, UsedSprites(1));
  EXPECT_EQ(depth, app->game.stageStack.size());
  EXPECT_EQ(0, app->cursorIndex);
  // The page takes clicks again.
  ClickSlot(1);
  Step(2);
  EXPECT_EQ(450, Sub(kGallery));
}

TEST_F(GalleryScreenTest, KGEntryIsCentredOnBlack) {
  Open(kGallery);
  ClickSlot(1);
  Step(2);
  ASSERT_EQ(450, Sub(kGallery));
  const CGModeState& m = gallery->State();
  const Sprite* kg = app->GetSprite(m.viewKG.layer, m.viewKG.index);
  ASSERT_NE(nullptr, kg);
  EXPECT_EQ(540, kg->x);
  EXPECT_EQ(310, kg->y);
  EXPECT_FALSE(m.scrolling);
  EXPECT_EQ(0xFFE02020u, At(640, 360));
  EXPECT_EQ(0xFF000000u, At(100, 100));
  // The right button ends the viewing.
  Press(kInputRight);
  EXPECT_EQ(kExtrasRunning, Sub(kGallery));
  EXPECT_STREQ("CGMode", app->buttons.GetTopContextName());
}

TEST_F(GalleryScreenTest, LargePictureScrollsAtTheEdgesUpToItsSize) {
  galleryMedia->pictures["P101.BMP"] = {1300, 740, 0xFF00FFFFu};
  Open(kGallery);
  ClickSlot(0);
  Step(2);
  ASSERT_EQ(450, Sub(kGallery));
  EXPECT_TRUE(gallery->State().scrolling);
  EXPECT_EQ(2, app->cursorIndex);
  pointerX = 1270;
  pointerY = 710;
  Step(1);
  EXPECT_EQ(8, gallery->State().scrollX);
  EXPECT_EQ(8, gallery->State().scrollY);
  Step(4);
  EXPECT_EQ(20, gallery->State().scrollX);  // the picture's right edge meets the screen's
  EXPECT_EQ(20, gallery->State().scrollY);
  const Sprite* v = app->GetSprite(gallery->State().view.layer, gallery->State().view.index);
  EXPECT_EQ(R(plat::Rect{20, 20, 1300, 740}), R(v->source));
  pointerX = 50;
  Step(1);
  EXPECT_EQ(18, gallery->State().scrollX);
  Press(kInputCancel);
  EXPECT_EQ(0, app->cursorIndex);
}

TEST_F(GalleryScreenTest, MeshideNeedsFlagTenAndSwitchesWithoutTheStack) {
  app->persistent.globalFlags[10] = 0;
  Open(kGallery);
  Press(kMeshide);
  EXPECT_EQ(kGallery, app->game.stage);
  EXPECT_EQ(kExtrasRunning, Sub(kGallery));
  Press(kInputCancel);
  ASSERT_EQ(kStageTitle, app->game.stage);

  app->persistent.globalFlags[10] = 1;
  Open(kGallery);
  const std::vector<int32_t> stack = app->game.stageStack;
  Press(kMeshide);
  Step(2);
  EXPECT_EQ(kReminiscence, app->game.stage);
  EXPECT_EQ(stack, app->game.stageStack);
  for (int i = 0; i < 40 && Sub(kReminiscence) != kExtrasRunning; ++i) Step();
  EXPECT_STREQ("ReminiscenceMode", app->buttons.GetTopContextName());
  // The reminiscence's tab back to the gallery, and the gallery's back button: the title.
  Press(kMeshide);
  for (int i = 0; i < 40 && Sub(kGallery) != kExtrasRunning; ++i) Step();
  ASSERT_EQ(kGallery, app->game.stage);
  Press(kInputCancel);
  EXPECT_EQ(kStageTitle, app->game.stage);
  EXPECT_TRUE(app->game.stageStack.empty());
  EXPECT_STRNE("CGMode", app->buttons.GetTopContextName());
  EXPECT_STRNE("ReminiscenceMode", app->buttons.GetTopContextName());
  EXPECT_TRUE(UsedSprites(0).empty());
  EXPECT_TRUE(UsedSprites(1).empty());
}

TEST_F(GalleryScreenTest, FocusKeysWarpThePointer) {
  Open(kGallery);
  Press(kInputDownKey);
  EXPECT_EQ(16, gallery->State().focus);
  // The pointer follows, read back by the next poll of the headless window.
  Press(kInputUpKey);
  Press(kInputUpKey);
  EXPECT_EQ(14, gallery->State().focus);
}

TEST_F(GalleryScreenTest, SecondAppendedPageHoldsTheTenthItemOnly) {
  // Group 1: nine scenes of its own, then ten appended items on sheet 7, cells 0..8 and 8 again.
  std::string sst = "remicharcount=1,9\n";
  for (int k = 0; k < 10; ++k) sst += "appenditem=2,7," + std::to_string(std::min(k, 8)) + ",B,5,6\n";
  app->specialScenes.Parse(sst.c_str());
  Picture("RMTM0207.KG", 765, 429, 0xFF3050A0u);
  Open(kReminiscence);
  Click(100, 211);  // group 1
  for (int i = 0;
       i < 60 && (reminiscence->State().cursor.group != 1 || Sub(kReminiscence) != kExtrasRunning);
       ++i)
    Step();
  ASSERT_EQ(3, reminiscence->State().pages);
  for (int page = 1; page <= 2; ++page) {
    Click(974, 680);
    for (int i = 0; i < 10 && Sub(kReminiscence) != kExtrasRunning; ++i) Step();
    ASSERT_EQ(page, reminiscence->State().cursor.page);
  }
  const ReminiscenceState& r = reminiscence->State();
  EXPECT_TRUE(r.appendedPage);
  EXPECT_TRUE(r.selectable[0]);
  for (int s = 1; s < 9; ++s) {
    EXPECT_FALSE(r.selectable[s]) << s;
    EXPECT_EQ(-1, r.sprites.frame[s].index) << s;
  }
  EXPECT_TRUE(HasButton(29));
  EXPECT_FALSE(HasButton(30));
  // Item 9's cell is 8 (the sheet's bottom right).
  const Sprite* thumb = app->GetSprite(r.sprites.thumbnail[0].layer, r.sprites.thumbnail[0].index);
  ASSERT_NE(nullptr, thumb);
  EXPECT_EQ(R(plat::Rect{510, 286, 765, 429}), R(thumb->source));
  EXPECT_EQ(kReminiscenceThumbSlot, thumb->image);
  EXPECT_NE(galleryMedia->loads.end(),
            std::find(galleryMedia->loads.begin(), galleryMedia->loads.end(), "RMTM0207.KG"));
}

// Groups 7 and 8 draw their portraits from sheets of their own; a game with fewer groups
// does not look for them.
TEST_F(GalleryScreenTest, TheSeventhAndEighthGroupsShowTheirPortraits) {
  app->specialScenes.Parse("remicharcount=1,1,1,1,1,1,1,1,1\n");
  Picture("remichip5.kg", 1024, 640, 0xFFC02060u);
  Picture("remichip6.kg", 1024, 640, 0xFF20C060u);
  Open(kReminiscence);
  Click(100, 550);  // group 7's button
  for (int i = 0;
       i < 90 && (reminiscence->State().cursor.group != 7 || Sub(kReminiscence) != kExtrasRunning);
       ++i)
    Step();
  ASSERT_EQ(7, reminiscence->State().cursor.group);
  ASSERT_EQ(kExtrasRunning, Sub(kReminiscence));
  Step(30);
  EXPECT_EQ(0xFFC02060u, At(300, 300));
  EXPECT_EQ(0xFF20C060u, SlotPixel(23, 600, 300));
  Press(kInputCancel);

  app->specialScenes.Init();
  app->specialScenes.Parse("remicharcount=1,1,1\n");
  galleryMedia->loads.clear();
  Open(kReminiscence);
  for (const char* sheet : {"remichip5.kg", "remichip6.kg"})
    EXPECT_EQ(galleryMedia->loads.end(),
              std::find(galleryMedia->loads.begin(), galleryMedia->loads.end(), sheet));
}

TEST_F(GalleryScreenTest, ReplayThatDoesNotLoadKeepsTheScreenSilent) {
  app->specialScenes.Parse("remicharcount=4\n");
  app->persistent.systemFlags[101] = 1;  // scene 1 of group 0
  std::vector<std::tuple<int32_t, int32_t, int32_t>> loads;
  app->services.loadScript = [&](int32_t act, int32_t scene, int32_t part) {
    loads.emplace_back(act, scene, part);
    return false;
  };
  Open(kReminiscence);
  EXPECT_EQ(std::vector<int>{12}, voices);
  EXPECT_TRUE(HasButton(30));
  EXPECT_FALSE(HasButton(29));
  EXPECT_EQ(1, app->game.bgmId);
  ClickSlot(1);
  Step(2);
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ(std::make_tuple('W' - 'A', 1000, 10), loads[0]);
  EXPECT_EQ(kReminiscence, app->game.stage);
  EXPECT_EQ(kExtrasRunning, Sub(kReminiscence));
  EXPECT_EQ(-1, app->game.bgmId);
  EXPECT_STREQ("ReminiscenceMode", app->buttons.GetTopContextName());
  EXPECT_EQ(0, app->presetChoices);
  // Seen marks survive the new game's reset.
  EXPECT_EQ(1, app->persistent.systemFlags[101]);
  EXPECT_EQ(1, app->persistent.cgSeen[101]);
}

}  // namespace
