// Whole-program runs of the configuration screen's font choice over the two families of
// fonts-wqy-microhei alone: an arrow changes the face name and the sample text from the next
// frame on, and Close leaves the new face in "system.dat".
#include <gtest/gtest.h>

#include <string>

#include "app/save_data.h"
#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"

namespace {

using namespace testenv::demo_layout;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

constexpr int kNextFaceX = 603, kNextFaceY = 458;
constexpr int kCloseX = 1229, kCloseY = 680;

struct Area {
  int x, y, w, h;
};
constexpr Area kFaceName{300, 448, 340, 30};
constexpr Area kSampleText{200, 515, 800, 40};

int ChangedPixels(const Frame& a, const Frame& b, const Area& r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) n += a.at(x, y) != b.at(x, y);
  return n;
}

TEST(ConfigFontRun, AnArrowChangesTheFaceNameAndTheSampleAndCloseStoresTheFace) {
  Sandbox box(Sandbox::Install::demo);
  box.skip_logos();
  box.set_member("data.fpk", "hint.txt", "cfgSample=Sample of the text\ncfgSample2=A voiced one\n");
  testenv::write_file(box.root() / "fonts.conf",
                      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                      "<fontconfig>\n  <dir>/usr/share/fonts/truetype/wqy</dir>\n  <cachedir>" +
                          (box.root() / "fontcache").string() + "</cachedir>\n</fontconfig>\n");
  // The sample (18 characters at 2 frames each) is whole after 36 frames and then held for 150.
  GameScript s = GameScript().wait(60).click(kConfigX, kTitleMenuY).wait(70);
  s.click(kNextFaceX, kNextFaceY);
  const int clicked = s.frame();  // the frame that reads the release
  s.wait(10).click(kCloseX, kCloseY).wait(30).close().answer_query(true);
  GameRun run(box);
  run.env("FONTCONFIG_FILE", (box.root() / "fonts.conf").string());
  // In English: the sample's Latin letters differ between the two faces, where the Japanese
  // sample's kana are the same in both.
  run.env("LANG", "en_US.UTF-8");
  // A frame is numbered by the frame counter when it is drawn; the one after the click's frame
  // shows the new face.
  run.script(s).frames(std::to_string(clicked - 6) + "," + std::to_string(clicked - 4) + "," +
                       std::to_string(clicked + 1));
  ASSERT_EQ(run.run(), 0) << run.report();
  const Frame still = run.frame(clicked - 6), before = run.frame(clicked - 4),
              after = run.frame(clicked + 1);
  ASSERT_GT(before.width, 0);
  ASSERT_GT(after.width, 0);
  EXPECT_EQ(0, ChangedPixels(still, before, kSampleText)) << "the sample is whole and held";
  EXPECT_GT(ChangedPixels(before, after, kFaceName), 20) << "the face name";
  EXPECT_GT(ChangedPixels(before, after, kSampleText), 20) << "the sample in the new face";
  const std::map<std::string, std::string> files = box.save_files();
  ASSERT_EQ(1u, files.count("system.dat"));
  const std::string& bytes = files.at("system.dat");
  SystemData system;
  PersistentValues values;
  ASSERT_EQ(SystemDataStatus::kLoaded,
            DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             box.identity().title.c_str(), box.identity().mode.c_str(), &system,
                             &values));
  EXPECT_STREQ("WenQuanYi Micro Hei Mono", system.messageFontFace);
}

}  // namespace
