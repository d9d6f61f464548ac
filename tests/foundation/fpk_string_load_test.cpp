// Loading whole archive members (or plain files) into CKMString and CKMStringU8.
#include <gtest/gtest.h>

#include <string>

#include "foundation/km_string.h"
#include "foundation/km_string_u.h"
#include "tests/foundation/fpk_fixture.h"
#include "tests/support/test_env.h"

namespace {

// Loads the same fixture into both string classes and compares what each keeps. SetUp builds one
// archive and one loose file before each test; an empty or null archive name sends the load to the
// loose file. The narrow string ends at the first NUL and is empty after a failed load, while the
// U8 string holds the bytes past the NUL and gives a null pointer after a failure.
class StringLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = (dir_ / "data.fpk").string();
    loose_ = (dir_ / "loose.txt").string();
    // The explicit length 10 (5 + 1 + 4) is needed, since a string built from the bare literal
    // would stop at the NUL.
    testenv::write_file(loose_, std::string("plain\0tail", 10));
    fpkfix::Zlc2 packed(6);
    // Three literals, then a copy of 3 bytes from 3 back, give the 6 bytes "zlczlc".
    packed.lit('z').lit('l').lit('c').ref(3, 3);
    testenv::write_file(archive_,
                        fpkfix::new_archive({{"text.txt", std::string("ab\0cd", 5)},
                                             {"empty.txt", ""},
                                             {"packed.txt", packed.bytes()},
                                             {"cut.txt", fpkfix::Zlc2(10).lit('x').bytes()}},
                                            true, 0x0BADF00Du));
  }
  testenv::TempDir dir_;
  std::string archive_, loose_;
};

TEST_F(StringLoadTest, NarrowTextEndsAtTheFirstNul) {
  struct Case {
    const char* member;
    bool fromArchive;
    bool ok;
    const char* text;
  } cases[] = {
      {"TEXT.TXT", true, true, "ab"},       {"empty.txt", true, true, ""},
      {"packed.txt", true, true, "zlczlc"}, {"cut.txt", true, false, ""},
      {"missing.txt", true, false, ""},     {nullptr, false, true, "plain"},
  };
  for (const Case& c : cases) {
    // Starting from other text shows that a failed load clears the string.
    CKMString s("previous");
    const std::string member = c.member ? c.member : loose_;
    EXPECT_EQ(s.LoadFromArchive(member.c_str(), c.fromArchive ? archive_.c_str() : ""), c.ok)
        << member;
    EXPECT_STREQ(s.GetString(), c.text) << member;
  }
  CKMString s("previous");
  EXPECT_FALSE(s.LoadFromArchive("text.txt", (dir_ / "none.fpk").string().c_str()));
  EXPECT_STREQ(s.GetString(), "");
}

TEST_F(StringLoadTest, Utf8TextKeepsEveryByte) {
  CKMStringU8 s("previous");
  ASSERT_TRUE(s.LoadFromArchive("text.txt", archive_.c_str()));
  ASSERT_NE(s.GetString(), nullptr);
  EXPECT_EQ(std::string(s.GetString(), 5), std::string("ab\0cd", 5));
  EXPECT_EQ(s.GetLength(), 2);

  ASSERT_TRUE(s.LoadFromArchive("empty.txt", archive_.c_str()));
  // Non-null tells a loaded empty member from a failed load, which gives null below.
  ASSERT_NE(s.GetString(), nullptr);
  EXPECT_STREQ(s.GetString(), "");

  ASSERT_TRUE(s.LoadFromArchive(loose_.c_str(), nullptr));
  EXPECT_EQ(std::string(s.GetString(), 10), std::string("plain\0tail", 10));

  for (const char* bad : {"cut.txt", "missing.txt"}) {
    CKMStringU8 t("previous");
    EXPECT_FALSE(t.LoadFromArchive(bad, archive_.c_str())) << bad;
    EXPECT_EQ(t.GetString(), nullptr) << bad;
  }
}

}  // namespace
