// Picture characters: the default picture, keywords in any case, release and reload.
#include "app/sp_chara.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/app/device_fixture.h"

namespace {

class SPCharaTest : public apptest::DeviceAppTest {
 protected:
  void ReleaseDeviceObjects() override { chara.reset(); }
  static std::string Kg(int w, uint32_t argb) { return DeviceAppTest::Kg(w, w, argb); }

  std::unique_ptr<CSPChara> chara = std::make_unique<CSPChara>();
};

TEST_F(SPCharaTest, WithoutDefaultKgTheDefaultIsOpaqueWhite) {
  Pack("spchara.fpk", {{"heart.kg", Kg(4, 0xFFFF0000u)}});
  EXPECT_FALSE(chara->Init());  // no device yet
  EXPECT_EQ(chara->Find("heart"), nullptr);
  chara->SetDevice(d3d_.get());
  ASSERT_TRUE(chara->Init());
  CDD9Texture* def = chara->GetDefault();
  EXPECT_EQ(def->width, 16);
  EXPECT_EQ(def->height, 16);
  EXPECT_EQ(Texels(def), std::vector<uint32_t>(256, 0xFFFFFFFFu));
  EXPECT_EQ(chara->Find("anything"), def);
}

TEST_F(SPCharaTest, KeywordsRegisterUpperCasedAndUnknownOnesFindTheDefault) {
  Pack("spchara.fpk", {{"default.kg", Kg(2, 0xFF00FF00u)}, {"heart.kg", Kg(4, 0xFFFF0000u)}});
  chara->SetDevice(d3d_.get());
  ASSERT_TRUE(chara->Init());
  EXPECT_EQ(Texels(chara->GetDefault()), std::vector<uint32_t>(4, 0xFF00FF00u));
  chara->Add("heart");
  chara->Add("HEART");  // already held
  chara->Add("star");   // no picture: skipped
  EXPECT_EQ(chara->GetCount(), 1);
  CDD9Texture* heart = chara->Find("Heart");
  ASSERT_NE(heart, chara->GetDefault());
  EXPECT_EQ(Texels(heart), std::vector<uint32_t>(16, 0xFFFF0000u));
  EXPECT_EQ(chara->Find("star"), chara->GetDefault());
  EXPECT_EQ(chara->Find(""), chara->GetDefault());
}

TEST_F(SPCharaTest, ReleaseLeavesKeysWithoutPicturesUntilReloadMakesNewOnes) {
  Pack("spchara.fpk", {{"heart.kg", Kg(4, 0xFFFF0000u)}, {"moon.kg", Kg(2, 0xFF0000FFu)}});
  chara->SetDevice(d3d_.get());
  ASSERT_TRUE(chara->Init());
  chara->Add("heart");
  chara->Add("Moon");
  chara->ReleaseAll();
  EXPECT_EQ(chara->Find("heart"), nullptr);  // held, but without a picture
  EXPECT_EQ(chara->Find("star"), chara->GetDefault());
  EXPECT_TRUE(chara->GetDefault()->tiles.empty());
  EXPECT_EQ(chara->GetCount(), 2);

  // The moon picture is gone from the archive when the device comes back.
  Pack("spchara.fpk", {{"heart.kg", Kg(4, 0xFFFF0000u)}});
  RecreateDevice();
  chara->Reload(d3d_.get());
  CDD9Texture* heart = chara->Find("HEART");
  ASSERT_NE(heart, nullptr);
  EXPECT_EQ(Texels(heart), std::vector<uint32_t>(16, 0xFFFF0000u));
  CDD9Texture* moon = chara->Find("moon");
  ASSERT_NE(moon, nullptr);
  EXPECT_NE(moon, chara->GetDefault());
  EXPECT_EQ(moon->width, 0);
  EXPECT_EQ(Texels(chara->GetDefault()), std::vector<uint32_t>(256, 0xFFFFFFFFu));

  chara->Clear();
  EXPECT_EQ(chara->GetCount(), 0);
  EXPECT_EQ(chara->Find("heart"), nullptr);
}

TEST(SPCharaKeyTest, KeysAreUpperCasedByteByByteAsciiOnly) {
  // Bytes outside ASCII stay as they are, also where a locale would fold them (0xE9 is a
  // small e with acute in Latin-1).
  EXPECT_EQ(CSPChara::MakeKey("ab\xe4\x82\xa0z\xe9"), "AB\xe4\x82\xa0Z\xe9");
  EXPECT_EQ(CSPChara::MakeKey("Heart_01"), "HEART_01");
  EXPECT_EQ(CSPChara::MakeKey(nullptr), "");
}

}  // namespace
