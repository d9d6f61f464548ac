// Decoration definitions from JSON, the offset by anchor, and the decoration picture load.
#include "app/decoration.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "tests/app/app_fixture.h"
#include "tests/app/device_fixture.h"

namespace {

// The list comes back even when parsing fails, so callers can also check what a refused text left
// in it.
std::vector<DecorationDef> Parse(const char* text, bool expect = true) {
  std::vector<DecorationDef> list;
  EXPECT_EQ(ParseDecorationDefs(list, text), expect) << text;
  return list;
}

TEST(DecorationDefTest, MissingKeysTakeTheirDefaults) {
  const auto list = Parse(R"([{"id": 3, "texture": "ribbon.kg"}])");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, 3);
  EXPECT_EQ(list[0].offsetx, 0);
  EXPECT_EQ(list[0].offsety, 0);
  EXPECT_EQ(list[0].scale, 1.0f);
  EXPECT_EQ(list[0].angle, 0);
  EXPECT_EQ(list[0].anchor, 0);
  EXPECT_STREQ(list[0].texture, "ribbon.kg");
}

// Each value differs from its default, so a key that is not read shows up as a mismatch.
TEST(DecorationDefTest, EveryFieldIsRead) {
  const auto list = Parse(
      R"([{"id": 7, "offsetx": -12, "offsety": 40, "scale": 0.35, "angle": 270,
           "anchor": 8, "texture": "hat.kg"}])");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, 7);
  EXPECT_EQ(list[0].offsetx, -12);
  EXPECT_EQ(list[0].offsety, 40);
  EXPECT_EQ(list[0].scale, 0.35f);  // read as double, kept as float
  EXPECT_EQ(list[0].angle, 270);
  EXPECT_EQ(list[0].anchor, 8);
  EXPECT_STREQ(list[0].texture, "hat.kg");
}

// A refused text must add nothing, even when a complete object comes before the error, as in the
// array that is never closed. An id of -1 marks a record that kept its defaults.
TEST(DecorationDefTest, FileShapesAndElements) {
  const struct {
    const char* text;
    bool ok;
    std::vector<int32_t> ids;
  } kCases[] = {
      {R"([{"id": 1}, 5, "x", [], {"id": 2}])", true, {1, -1, -1, -1, 2}},  // no object: defaults
      {R"([null, {"id": 2}, null])", true, {2}},                            // null skipped
      // A member written as null is present and reads as 0; numbers convert, a real is cut.
      {R"([{"id": null}, {"id": "7"}, {"id": 2.9}, {"id": -2.9}])", true, {0, 7, 2, -2}},
      {"[]", true, {}},
      {R"({"id": 1})", false, {}},  // the top level must be an array
      {R"("[{\"id\": 1}]")", false, {}},
      {"12", false, {}},
      {R"([{"id": 1})", false, {}},  // not valid JSON
      {"", false, {}},
  };
  for (const auto& c : kCases) {
    const auto list = Parse(c.text, c.ok);
    std::vector<int32_t> ids;
    for (const DecorationDef& d : list) ids.push_back(d.id);
    EXPECT_EQ(ids, c.ids) << c.text;
  }
}

// The field has 64 bytes and the last one holds the terminating zero, so 64 characters is the
// shortest name that gets cut.
TEST(DecorationDefTest, LongTextureNamesAreCutTo63Bytes) {
  const std::string name64(64, 'n');
  const std::string text = "[{\"id\": 1, \"texture\": \"" + name64 + "\"}]";
  const auto list = Parse(text.c_str());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(std::string(list[0].texture), name64.substr(0, 63));
  EXPECT_EQ(list[0].texture[63], 0);
}

// The list ends up as 5, 6, 5. The search returns the earlier 5 with offsetx 1, so definitions
// parsed first take precedence over later ones.
TEST(DecorationDefTest, ParsingAppendsAndTheFirstRecordOfAnIdWins) {
  std::vector<DecorationDef> list;
  ASSERT_TRUE(ParseDecorationDefs(list, R"([{"id": 5, "offsetx": 1}, {"id": 6}])"));
  ASSERT_TRUE(ParseDecorationDefs(list, R"([{"id": 5, "offsetx": 2}])"));
  ASSERT_EQ(list.size(), 3u);
  const DecorationDef* d = FindDecoration(list, 5);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->offsetx, 1);
  EXPECT_EQ(FindDecoration(list, 9), nullptr);
}

// The anchors form a grid. Added to offsetx are -w/2 for 1, 4 and 6, nothing for 2, 0 and 7, and w
// - w/2 for 3, 5 and 8. Added to offsety are -h for 1 to 3, -h + h/2 for 4, 0 and 5, and nothing
// for 6 to 8. Division is whole: a width of 301 gives -150 on the left and 151 on the right, still
// 301 apart.
TEST(DecorationOffsetTest, AnchorsAsWritten) {
  const struct {
    int32_t anchor, offsetx, offsety, w, h, x, y;
  } kCases[] = {
      {8, 10, 20, 300, 500, 160, 20},
      {42, 10, 20, 300, 500, -140, -480},  // outside 0..8: as anchor 1
      {-1, 10, 20, 300, 500, -140, -480},
      {1, 10, 20, 300, 500, -140, -480},
      {7, 10, 20, 300, 500, 10, 20},
      {0, 10, 20, 300, 500, 10, -230},
      {3, 10, 0, 5, 4, 13, -4},  // odd width: w/2 = 2
      {0, 0, 0, 4, 5, 0, -3},    // odd height: -h + h/2
      {2, 0, 0, 301, 11, 0, -11},
      {4, 0, 0, 301, 11, -150, -6},
      {5, 0, 0, 301, 11, 151, -6},
      {6, 0, 0, 301, 11, -150, 0},
  };
  for (const auto& c : kCases) {
    DecorationDef d;
    d.anchor = c.anchor;
    d.offsetx = c.offsetx;
    d.offsety = c.offsety;
    const DecorationOffset p = GetDecorationOffset(&d, c.w, c.h);
    EXPECT_EQ(p.x, c.x) << "anchor " << c.anchor;
    EXPECT_EQ(p.y, c.y) << "anchor " << c.anchor;
  }
  // Without a definition the offset is zero, whatever the size.
  const DecorationOffset none = GetDecorationOffset(nullptr, 300, 500);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

TEST(DecorationImageTest, SlotIdAndLoadDecideTheResult) {
  // Both records share id 4, so a call with b.kg would mean that the first one did not win.
  const auto list = Parse(R"([{"id": 4, "texture": "a.kg"}, {"id": 4, "texture": "b.kg"}])");
  std::vector<std::string> calls;
  bool answer = true;
  // Stands in for the real load and notes its arguments. It captures answer by reference, so each
  // case can choose whether the load succeeds.
  const DecorationPictureLoader load = [&](const char* texture, int32_t slot, const char* archive) {
    calls.push_back(std::string(texture) + "," + std::to_string(slot) + "," + archive);
    return answer;
  };
  // The image slot is 47 plus the standing slot: 0 gives 47 and 5, the highest accepted, gives 52.
  // A bad slot or unknown id is refused before the loader runs, while a failed load is passed on
  // as false.
  const struct {
    int32_t slot, id;
    bool answer, result;
    const char* call;  // null: the loader is not called
  } kCases[] = {
      {0, 4, true, true, "a.kg,47,kgdeco.fpk"},
      {5, 4, true, true, "a.kg,52,kgdeco.fpk"},
      {5, 4, false, false, "a.kg,52,kgdeco.fpk"},
      {6, 4, true, false, nullptr},
      {-1, 4, true, false, nullptr},  // a negative slot is out of range too
      {0, 3, true, false, nullptr},
  };
  for (const auto& c : kCases) {
    calls.clear();
    answer = c.answer;
    EXPECT_EQ(LoadDecorationImage(list, c.slot, c.id, load), c.result) << c.slot << "/" << c.id;
    if (c.call) {
      // Comparing the whole list also proves that the loader ran exactly once.
      EXPECT_EQ(calls, std::vector<std::string>{c.call});
    } else {
      EXPECT_TRUE(calls.empty()) << c.slot << "/" << c.id;
    }
  }
}

class DecorationFileTest : public apptest::AppTest {};

// A missing member and a missing archive both return false and leave the records already read in
// place.
TEST_F(DecorationFileTest, ReadsTheMemberOfTheArchive) {
  Pack("kgdeco.fpk", {{"def.json", R"([{"id": 1, "texture": "t.kg"}])"}});
  std::vector<DecorationDef> list;
  EXPECT_TRUE(LoadDecorationDefs(list, "def.json", "kgdeco.fpk"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0].texture, "t.kg");
  EXPECT_FALSE(LoadDecorationDefs(list, "other.json", "kgdeco.fpk"));
  EXPECT_FALSE(LoadDecorationDefs(list, "def.json", "missing.fpk"));
  EXPECT_EQ(list.size(), 1u);
}

// The application object has its own device, started on the same window as the base fixture's.
// Textures loaded through the application belong to that one.
class DecorationLoadTest : public apptest::DeviceAppTest {
 protected:
  void SetUp() override {
    DeviceAppTest::SetUp();
    // Edit needs the token that WaitForDrawThread returns, so the device is set up only after the
    // wait.
    StartDevice(app->d3d.Edit(app->WaitForDrawThread()));
  }
  // TearDown calls this first, so the application and its textures are gone before the window is
  // destroyed.
  void ReleaseDeviceObjects() override { app.reset(); }

  std::unique_ptr<CQuillon> app = std::make_unique<CQuillon>();
};

// Standing slot 2 must land in image slot kDecorationImageSlot + 2. The picture is 3 by 2 in one
// colour, so six equal texels show that it arrived whole.
TEST_F(DecorationLoadTest, ThePictureGoesIntoTheImageSlotOfTheStandingSlot) {
  Pack("kgdeco.fpk", {{"ribbon.kg", Kg(3, 2, 0xFF405060u)}});
  ASSERT_TRUE(
      ParseDecorationDefs(app->decorations, R"([{"id": 4, "texture": "ribbon.kg"}, {"id": 5}])"));
  EXPECT_TRUE(app->standing().LoadDecorationImage(2, 4));
  EXPECT_EQ(Texels(&app->images.At(app->WaitForDrawThread(), kDecorationImageSlot + 2)),
            std::vector<uint32_t>(6, 0xFF405060u));
  EXPECT_FALSE(app->standing().LoadDecorationImage(-1, 4));
  EXPECT_FALSE(app->standing().LoadDecorationImage(6, 4));
  EXPECT_FALSE(app->standing().LoadDecorationImage(0, 9));  // no record
  EXPECT_FALSE(app->standing().LoadDecorationImage(0, 5));  // a record without a picture
  // None of the refusals above may bring up a message box; the false result is the only sign.
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
