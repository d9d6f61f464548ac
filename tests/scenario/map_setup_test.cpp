// The map block: filled from a map scene's record, read by its low "used" byte, and handed over
// whole or not at all.
#include "scenario/map_setup.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/quillon.h"
#include "platform/window/window.h"

namespace {

// Checks how a scene record becomes the map's parameter block and how the application takes such a
// block over. MapRecord leaves the next parts it is not given at -1, MakeMapParams turns the
// record into a flat array of words, and the accessors read that array back. Word 1 + 4 * i is
// entry i's used mark, so a test can also set it directly before asking IsUsed.
SceneRecord MapRecord(int32_t type, std::initializer_list<int32_t> parts) {
  SceneRecord r{};
  r.type = 3;
  r.parameter = type;
  r.nextAct = 2;
  r.nextScene = 7;
  for (int32_t& p : r.nextParts) p = -1;
  int i = 0;
  for (int32_t p : parts) r.nextParts[i++] = p;
  return r;
}

TEST(MapSetup, DestinationsFollowTheNextPartsAndMinusOneIsUnused) {
  struct Case {
    int32_t type;
    std::initializer_list<int32_t> parts;
  } const cases[] = {
      {0, {}},
      {1, {10, 20, 30}},
      // An unused entry in the middle does not end the list: the map reads every destination.
      {2, {10, -1, 40, 0}},
      {1, {10, 11, 20, 21, 30, 31, 40, 41, 50, 51}},
  };
  for (const Case& c : cases) {
    const SceneRecord r = MapRecord(c.type, c.parts);
    const MapParams m = MakeMapParams(r);
    EXPECT_EQ(m.MapType(), c.type);
    for (int i = 0; i < kMapDestinationCount; ++i) {
      SCOPED_TRACE(i);
      // Only -1 marks an entry as unused, so the part 0 in the third case is a real destination.
      // Used entries share the record's act 2 and scene 7 and differ only in the part.
      const bool used = r.nextParts[i] != -1;
      EXPECT_EQ(m.IsUsed(i), used);
      EXPECT_EQ(m.words[1 + 4 * i], used ? 1 : 0);
      EXPECT_EQ(m.Act(i), used ? 2 : -1);
      EXPECT_EQ(m.Scene(i), used ? 7 : -1);
      EXPECT_EQ(m.Part(i), r.nextParts[i]);
    }
  }
}

TEST(MapSetup, OnlyTheLowByteOfUsedCounts) {
  struct Case {
    int32_t word;
    bool used;
  } const cases[] = {{0, false},    {1, true},          {0x100, false}, {0x7FFFFF00, false},
                     {-256, false}, {0x12345601, true}, {-1, true}};
  for (const Case& c : cases) {
    MapParams m;
    m.words[1 + 4 * 3] = c.word;
    EXPECT_EQ(m.IsUsed(3), c.used) << std::hex << c.word;
  }
}

TEST(MapSetup, SetMapParamsCopiesFortyOneWordsAndANullBlockChangesNothing) {
  plat::set_backend(plat::Backend::headless);
  auto app = std::make_unique<CQuillon>();
  int32_t block[kMapParamWords + 1];
  for (int i = 0; i <= kMapParamWords; ++i) block[i] = 100 + i;
  app->SetMapParams(block);
  for (int i = 0; i < kMapParamWords; ++i) EXPECT_EQ(app->mapParams.words[i], 100 + i);

  app->SetMapParams(nullptr);
  for (int i = 0; i < kMapParamWords; ++i) EXPECT_EQ(app->mapParams.words[i], 100 + i);

  // Word 5, the used mark of entry 1, still holds 105 from the block before. Entry 1 reading as
  // unused afterwards shows that the new block replaced it.
  const MapParams m = MakeMapParams(MapRecord(2, {30}));
  app->SetMapParams(m.words);
  EXPECT_EQ(app->mapParams.MapType(), 2);
  EXPECT_TRUE(app->mapParams.IsUsed(0));
  EXPECT_FALSE(app->mapParams.IsUsed(1));
}

}  // namespace
