// The image cache: hits, least-recently-used eviction, names that cannot load, the device change,
// and loading real KG pictures from an archive and from plain files.
#include "app/image_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/quillon.h"
#include "app/resource_table.h"
#include "tests/app/device_fixture.h"
#include "tests/support/fixture_picture.h"

namespace {

// Counts every load and restore; names in `missing` fail in every archive, every name fails in
// the archives of `failArchives`, and restores of the textures in `failRestore` fail.
class CountingLoader : public ImageCacheLoader {
 public:
  bool LoadKG(CDD9Texture& texture, CD3D9*, const char* name, const char* archive) override {
    loads.push_back(std::string(name) + "@" + archive);
    (void)texture;
    return missing.count(name) == 0 && failArchives.count(archive) == 0;
  }
  bool Restore(CDD9Texture& texture, CD3D9*) override {
    restored.push_back(&texture);
    return failRestore.count(&texture) == 0;
  }
  std::vector<std::string> loads;
  std::vector<CDD9Texture*> restored;
  std::set<std::string> missing;
  std::set<std::string> failArchives;
  std::set<CDD9Texture*> failRestore;
};

class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache.SetLoader(&loader);
    cache.SetDevice(&device);  // never used by the counting loader
    cache.SetArchives("kg.fpk", "");
    cache.reportLoadFailure = [this](const char* name) { boxes.push_back(name); };
  }

  static std::string Name(int i) { return "chara" + std::to_string(i) + ".kg"; }
  int SlotOf(CDD9Texture* t) {
    for (int i = 0; i < CImageCache::kSlotCount; ++i)
      if (cache.GetSlotTexture(i) == t) return i;
    return -1;
  }
  int UsedSlots() const {
    int n = 0;
    for (int i = 0; i < CImageCache::kSlotCount; ++i) n += cache.IsSlotUsed(i);
    return n;
  }

  CD3D9 device;
  CountingLoader loader;
  CImageCache cache;
  std::vector<std::string> boxes;
};

TEST_F(ImageCacheTest, TwentyFirstNameReplacesTheOneNotAskedForLongest) {
  for (int i = 0; i < 20; ++i) EXPECT_EQ(SlotOf(cache.Load(Name(i).c_str())), i);
  // chara0 is asked for again, so chara1 is now the oldest.
  EXPECT_EQ(SlotOf(cache.Load(Name(0).c_str())), 0);
  EXPECT_EQ(SlotOf(cache.Load(Name(20).c_str())), 1);
  EXPECT_EQ(loader.loads.size(), 21u);
  for (int i : {0, 2, 3, 19, 20}) cache.Load(Name(i).c_str());
  EXPECT_EQ(loader.loads.size(), 21u);  // all hits
  // The next eviction takes chara4: chara2 and chara3 were just renewed.
  EXPECT_EQ(SlotOf(cache.Load("new.kg")), 4);
  EXPECT_STREQ(cache.GetSlotName(4).GetString(), "new.kg");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageCacheTest, HitsRenewTheStampAndTheCounterCountsHitsAndLoads) {
  cache.Load("a.kg");
  cache.Load("b.kg");
  EXPECT_EQ(cache.GetStamp(0), 0u);
  EXPECT_EQ(cache.GetStamp(1), 1u);
  EXPECT_EQ(cache.FindLeastRecentlyUsed(), 0);
  cache.Load("a.kg");
  EXPECT_EQ(cache.GetStamp(0), 2u);
  EXPECT_EQ(cache.GetCounter(), 3u);
  EXPECT_EQ(cache.FindLeastRecentlyUsed(), 1);

  // Emptying keeps counting, so new stamps are above every old one.
  cache.ReleaseAll();
  EXPECT_EQ(cache.FindLeastRecentlyUsed(), -1);
  EXPECT_EQ(UsedSlots(), 0);
  cache.Load("b.kg");
  EXPECT_EQ(cache.GetStamp(0), 3u);
  EXPECT_EQ(cache.GetCounter(), 4u);
}

TEST_F(ImageCacheTest, NamesCompareByteForByte) {
  CDD9Texture* upper = cache.Load("Chara.kg");
  CDD9Texture* lower = cache.Load("chara.kg");
  EXPECT_NE(upper, lower);
  EXPECT_EQ(cache.Load("Chara.kg"), upper);
  EXPECT_EQ(loader.loads.size(), 2u);
}

TEST_F(ImageCacheTest, NullNameGivesTheSpare) {
  EXPECT_EQ(cache.Load(nullptr), cache.GetSpare());
  EXPECT_TRUE(loader.loads.empty());
}

TEST_F(ImageCacheTest, MissingPictureEmptiesTheCacheOnceWithOneBox) {
  for (int i = 0; i < 3; ++i) cache.Load(Name(i).c_str());
  loader.loads.clear();
  loader.missing = {"gone.kg"};

  EXPECT_EQ(cache.Load("gone.kg"), cache.GetSpare());
  // The free slot is tried, then one eviction per failed attempt; each attempt reads the base
  // archive and then plain files.
  EXPECT_EQ(loader.loads.size(), 8u);
  EXPECT_EQ(loader.loads[0], "gone.kg@kg.fpk");
  EXPECT_EQ(loader.loads[1], "gone.kg@");
  EXPECT_EQ(UsedSlots(), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"gone.kg"});

  cache.Load(Name(5).c_str());
  loader.loads.clear();
  EXPECT_EQ(cache.Load("gone.kg"), cache.GetSpare());
  EXPECT_TRUE(loader.loads.empty());
  EXPECT_EQ(UsedSlots(), 1);  // nothing evicted the second time
  EXPECT_EQ(boxes.size(), 1u);

  // Only ClearFailedImageNames gives the name another try; a device change does not.
  cache.ReleaseForDeviceChange();
  cache.RestoreAfterDeviceChange(&device);
  cache.SetArchives("kg.fpk", "");
  EXPECT_EQ(cache.Load("gone.kg"), cache.GetSpare());
  EXPECT_TRUE(loader.loads.empty());
  cache.ClearFailedImageNames();
  loader.missing.clear();
  EXPECT_NE(cache.Load("gone.kg"), cache.GetSpare());
}

TEST_F(ImageCacheTest, WithoutADeviceEverySlotGoesAndOneBoxShows) {
  for (int i = 0; i < 20; ++i) cache.Load(Name(i).c_str());
  loader.loads.clear();
  cache.SetDevice(nullptr);
  EXPECT_EQ(cache.Load("new.kg"), cache.GetSpare());
  EXPECT_TRUE(loader.loads.empty());
  EXPECT_EQ(UsedSlots(), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"new.kg"});
  EXPECT_EQ(cache.Load("new.kg"), cache.GetSpare());
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ImageCacheTest, ArchivesPatchLookUpAndPlainFileFallback) {
  cache.findPatchArchive = [](CKMString& archive, const char* name) {
    if (std::string(name) != "patched.kg") return false;
    archive = "patch01.fpk";
    return true;
  };
  cache.SetArchives("kg.fpk", "loose");
  const struct {
    const char* name;
    std::set<std::string> failArchives;
    std::vector<std::string> loads;
  } kCases[] = {
      {"plain.kg", {}, {"plain.kg@kg.fpk"}},
      {"patched.kg", {}, {"patched.kg@patch01.fpk"}},
      {"other.kg", {"kg.fpk"}, {"other.kg@kg.fpk", "other.kg@loose"}},
  };
  for (const auto& c : kCases) {
    loader.loads.clear();
    loader.failArchives = c.failArchives;
    EXPECT_NE(cache.Load(c.name), cache.GetSpare()) << c.name;
    EXPECT_EQ(loader.loads, c.loads) << c.name;
  }
  // The cache keeps its own base archive: the patch look-up works on a copy.
  EXPECT_STREQ(cache.GetBaseArchive().GetString(), "kg.fpk");
}

TEST_F(ImageCacheTest, RestoreInSlotOrderStopsAtTheFirstFailure) {
  for (int i = 0; i < 5; ++i) cache.Load(Name(i).c_str());
  cache.ReleaseSlot(1);
  loader.failRestore = {cache.GetSlotTexture(3)};
  cache.ReleaseForDeviceChange();
  for (int i : {0, 2, 3, 4}) EXPECT_TRUE(cache.IsSlotUsed(i)) << i;  // marks stay
  CD3D9 next;
  cache.RestoreAfterDeviceChange(&next);
  ASSERT_EQ(loader.restored.size(), 3u);
  EXPECT_EQ(SlotOf(loader.restored[0]), 0);
  EXPECT_EQ(SlotOf(loader.restored[1]), 2);
  EXPECT_EQ(SlotOf(loader.restored[2]), 3);
  // The failed slot and the one never reached are free again: no released texture is drawn,
  // and the next request loads the picture anew.
  for (int i : {3, 4}) {
    EXPECT_FALSE(cache.IsSlotUsed(i)) << i;
    EXPECT_TRUE(cache.GetSlotName(i).IsEmpty()) << i;
    EXPECT_EQ(cache.GetStamp(i), 0u) << i;
  }
  EXPECT_EQ(cache.GetDevice(), &next);
  const size_t loadsBefore = loader.loads.size();
  EXPECT_NE(cache.Load(Name(4).c_str()), cache.GetSpare());
  EXPECT_EQ(loader.loads.size(), loadsBefore + 1);
}

TEST_F(ImageCacheTest, CleanupForgetsSlotsDeviceBaseArchiveAndFailedNames) {
  cache.Load("a.kg");
  loader.missing = {"gone.kg"};
  cache.Load("gone.kg");
  cache.Cleanup();
  EXPECT_EQ(UsedSlots(), 0);
  EXPECT_EQ(cache.GetDevice(), nullptr);
  EXPECT_TRUE(cache.GetBaseArchive().IsEmpty());
  EXPECT_EQ(cache.GetCounter(), 1u);
  cache.SetDevice(&device);
  loader.missing.clear();
  EXPECT_NE(cache.Load("gone.kg"), cache.GetSpare());
}

// The real loader over a headless software device and archives packed by the fpk tool.
class ImageCacheDeviceTest : public apptest::DeviceAppTest {
 protected:
  void ReleaseDeviceObjects() override { app.reset(); }
  static uint32_t FirstTexel(CDD9Texture* t) {
    const std::vector<uint32_t> px = Texels(t);
    return px.empty() ? 0 : px[0];
  }

  std::unique_ptr<CQuillon> app = std::make_unique<CQuillon>();
};

TEST_F(ImageCacheDeviceTest, LoadsFromTheArchiveThenPlainFilesAndBoxesTheMissingOnce) {
  Pack("kg.fpk", {{"Inarc.kg", Kg(3, 2, 0xFF102030u)}});
  testenv::write_file(install() / "loose.kg", Kg(5, 4, 0xFF405060u));
  CImageCache& cache = app->imageCache.Edit(app->WaitForDrawThread());
  cache.SetDevice(d3d_.get());
  cache.SetArchives("kg.fpk", "");

  CDD9Texture* a = cache.Load("Inarc.kg");
  EXPECT_EQ(a->width, 3);
  EXPECT_EQ(a->height, 2);
  EXPECT_EQ(FirstTexel(a), 0xFF102030u);
  CDD9Texture* b = cache.Load("loose.kg");
  EXPECT_EQ(b->width, 5);
  EXPECT_NE(a, b);
  EXPECT_TRUE(Boxes().empty());

  EXPECT_EQ(cache.Load("nowhere.kg"), cache.GetSpare());
  EXPECT_EQ(cache.Load("nowhere.kg"), cache.GetSpare());
  ASSERT_EQ(Boxes().size(), 1u);
  // Without a message table the key itself is the text.
  EXPECT_EQ(Utf8(Boxes()[0].text), "kgmLoadFailure");
}

TEST_F(ImageCacheDeviceTest, DeviceChangeRestoresPicturesAndMakesTheSpare) {
  Pack("kg.fpk", {{"a.kg", Kg(2, 2, 0xFF00FF00u)}});
  CImageCache& cache = app->imageCache.Edit(app->WaitForDrawThread());
  cache.SetDevice(d3d_.get());
  cache.SetArchives("kg.fpk", "");
  CDD9Texture* a = cache.Load("a.kg");
  EXPECT_TRUE(cache.GetSpare()->tiles.empty());  // no picture before the first change

  cache.ReleaseForDeviceChange();
  EXPECT_TRUE(a->tiles.empty());
  RecreateDevice();
  cache.RestoreAfterDeviceChange(d3d_.get());
  EXPECT_EQ(FirstTexel(a), 0xFF00FF00u);
  EXPECT_EQ(cache.GetSpare()->width, 1);
  EXPECT_EQ(cache.GetSpare()->height, 1);
  EXPECT_EQ(cache.Load("a.kg"), a);

  // A second change releases and makes the spare again.
  cache.ReleaseForDeviceChange();
  RecreateDevice();
  cache.RestoreAfterDeviceChange(d3d_.get());
  EXPECT_EQ(cache.GetSpare()->tiles.size(), 1u);
  cache.Cleanup();
}

TEST_F(ImageCacheDeviceTest, APictureLargerThanTheDeviceTakesIsRefusedWithItsBox) {
  const std::string hostile = testenv::huge_kg(16384, 4096);
  ASSERT_LT(hostile.size(), 20000u);
  Pack("kg.fpk", {{"huge.kg", hostile},
                  {"wide.kg", testenv::huge_kg(2560, 720)},
                  {"a.kg", Kg(4, 4, 0xFF102030u)}});
  // The start-up's limit: four screens of 1280 x 720.
  d3d_->m_maxPicturePixels = 4ull * 1280 * 720;
  CImageCache& cache = app->imageCache.Edit(app->WaitForDrawThread());
  cache.SetDevice(d3d_.get());
  cache.SetArchives("kg.fpk", "");
  CDD9Texture* a = cache.Load("a.kg");
  EXPECT_EQ(a->width, 4);
  EXPECT_EQ(cache.Load("wide.kg")->width, 2560);
  EXPECT_EQ(cache.Load("huge.kg"), cache.GetSpare());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Utf8(Boxes()[0].text), "kgmLoadFailure");
  // Asked again, it is not read again and shows no second box.
  EXPECT_EQ(cache.Load("huge.kg"), cache.GetSpare());
  EXPECT_EQ(Boxes().size(), 1u);
  // The same file as a picture of an image slot.
  CDD9Texture slot;
  CKMString archive = "kg.fpk";
  EXPECT_FALSE(slot.LoadKG(d3d_.get(), "huge.kg", "kg.fpk", false));
  EXPECT_TRUE(slot.tiles.empty());
  cache.Cleanup();
}

TEST_F(ImageCacheDeviceTest, TheCacheHoldsItsBudgetByEvictingTheOldestAndRefusesAPictureBeyondIt) {
  Pack("kg.fpk", {{"a.kg", Kg(10, 10, 0xFF000001u)},
                  {"b.kg", Kg(10, 10, 0xFF000002u)},
                  {"c.kg", Kg(10, 5, 0xFF000003u)},
                  {"d.kg", Kg(10, 10, 0xFF000004u)},
                  {"big.kg", Kg(20, 20, 0xFF000005u)}});
  CImageCache& cache = app->imageCache.Edit(app->WaitForDrawThread());
  cache.SetDevice(d3d_.get());
  cache.SetArchives("kg.fpk", "");
  cache.SetBudget(1000);  // two and a half pictures of 10 x 10
  auto loaded = [&] {
    std::string names;
    for (int i = 0; i < CImageCache::kSlotCount; ++i)
      if (cache.IsSlotUsed(i))
        names += std::string(names.empty() ? "" : " ") + cache.GetSlotName(i).GetString();
    return names;
  };
  cache.Load("a.kg");
  cache.Load("b.kg");
  EXPECT_EQ(loaded(), "a.kg b.kg");
  cache.Load("a.kg");  // b is now the oldest
  cache.Load("c.kg");
  EXPECT_EQ(cache.GetLoadedBytes(), 1000u);
  EXPECT_EQ(loaded(), "a.kg b.kg c.kg");
  CDD9Texture* d = cache.Load("d.kg");
  EXPECT_EQ(FirstTexel(d), 0xFF000004u);
  EXPECT_EQ(loaded(), "a.kg c.kg d.kg");
  EXPECT_LE(cache.GetLoadedBytes(), 1000u);
  EXPECT_TRUE(Boxes().empty());
  // Alone beyond the budget: refused, and what is loaded stays.
  EXPECT_EQ(cache.Load("big.kg"), cache.GetSpare());
  EXPECT_EQ(loaded(), "a.kg c.kg d.kg");
  EXPECT_EQ(Boxes().size(), 1u);
  cache.Cleanup();
}

TEST_F(ImageCacheDeviceTest, AMissOnTheDrawThreadLoadsAndShowsItsBoxThere) {
  Pack("kg.fpk", {{"a.kg", Kg(2, 3, 0xFF203040u)}});
  CImageCache& cache = app->imageCache.Edit(app->WaitForDrawThread());
  cache.SetDevice(d3d_.get());
  cache.SetArchives("kg.fpk", "");
  uint32_t texel = 0;
  CDD9Texture* missing = nullptr;
  // The draw thread asks for what the snapshot did not load.
  std::thread draw([&] {
    texel = FirstTexel(cache.Load("a.kg"));
    missing = cache.Load("none.kg");
  });
  draw.join();
  EXPECT_EQ(texel, 0xFF203040u);
  EXPECT_EQ(missing, cache.GetSpare());
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(ImageCacheDeviceTest, PicturesAPatchListsComeFromThePatchArchive) {
  Pack("kg.fpk", {{"a.kg", Kg(2, 2, 0xFF111111u)}, {"b.kg", Kg(2, 2, 0xFF333333u)}});
  Pack("patch01.fpk", {{"a.kg", Kg(2, 2, 0xFF222222u)}});
  app->content.patchArchive = "patch01.fpk";
  app->tables().Tables().replaceList.push_back({kReplaceBmp, kArchivePatch, "A.KG"});
  CImageCache& cache = app->imageCache.Edit(app->WaitForDrawThread());
  cache.SetDevice(d3d_.get());
  cache.SetArchives("kg.fpk", "");
  EXPECT_EQ(FirstTexel(cache.Load("a.kg")), 0xFF222222u);
  EXPECT_EQ(FirstTexel(cache.Load("b.kg")), 0xFF333333u);
  EXPECT_STREQ(cache.GetBaseArchive().GetString(), "kg.fpk");
}

}  // namespace
