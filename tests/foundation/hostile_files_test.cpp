// Tiny archives, pictures and hit maps that claim huge sizes: each is refused as damaged before
// anything of the claimed size is allocated (these suites run with an allocation cap under
// AddressSanitizer), and the archive stays usable for its good members.
#include <gtest/gtest.h>

#include <string>

#include "foundation/fpk.h"
#include "foundation/hit_test_map.h"
#include "foundation/kg.h"
#include "tests/foundation/fpk_fixture.h"
#include "tests/support/test_env.h"

namespace {

using fpkfix::put16;
using fpkfix::put32;

// An old-layout archive of one entry whose offset and stored size are written as given.
std::string one_entry(uint32_t offset, uint32_t size, const std::string& data) {
  std::string s;
  put32(s, 1);
  put32(s, offset);
  put32(s, size);
  s += fpkfix::name_field("m");
  return s + data;
}
constexpr uint32_t kDataAt = 4 + 32;

std::string kg_header(uint16_t w, uint16_t h, uint32_t dataSize) {
  std::string s = "GCGK";
  put16(s, w);
  put16(s, h);
  put32(s, dataSize);
  return s;
}

struct Hostile {
  const char* what;
  std::string bytes;
  size_t size;  // the file's size, pinned so the case stays the small file that showed the fault
};

TEST(HostileArchive, MembersThatClaimMoreThanTheFileHoldsAreDamaged) {
  const std::string kgLiteral = "\x0C" + kg_header(1, 1, 0x7FFFFF00u);  // a 12-byte literal op
  const Hostile cases[] = {
      {"RLE0 of 2 GiB from no payload", one_entry(kDataAt, 24, fpkfix::rle0(0, 0x7FFFFFFFu, 1, "")),
       60},
      {"RLE0 packed size checked only against its entry's size",
       one_entry(kDataAt, 0xFFFFFF00u, fpkfix::rle0(0x7FFFFFF0u, 8, 0, "12345678")), 68},
      {"RLE0 whose ops make 13 bytes of 2 GiB",
       one_entry(kDataAt, 24 + 13, fpkfix::rle0(13, 0x7FFFFFFFu, 1, kgLiteral)), 73},
      {"RLE0 claiming one byte past the widest ops' expansion",
       one_entry(kDataAt, 24 + 8, fpkfix::rle0(8, 2 * 195 + 1, 1, "\xC0xyz\xC0xyz")), 68},
      {"ZLC2 of 2 GiB from five stream bytes",
       one_entry(kDataAt, 13, fpkfix::Zlc2(0x7FFFFFFFu).ref(1, 18).ref(1, 18).bytes()), 49},
      {"stored member past the end of the file", one_entry(kDataAt, 0x7FFFFFF0u, "abcd"), 40},
      {"member starting past the end of the file", one_entry(0x7FFFFF00u, 4, "abcd"), 40},
  };
  testenv::TempDir dir;
  for (const Hostile& c : cases) {
    EXPECT_EQ(c.bytes.size(), c.size) << c.what;
    const std::string path = (dir / "hostile.fpk").string();
    testenv::write_file(path, c.bytes);
    CFPK f;
    ASSERT_TRUE(f.Create(path.c_str())) << c.what;
    EXPECT_FALSE(f.Open("m")) << c.what;
    EXPECT_EQ(f.GetFileSize(), 0) << c.what;
    // The loaders built on the archive refuse the same member.
    CKG kg;
    EXPECT_FALSE(kg.Load("m", path.c_str())) << c.what;
    CHitTestMap map;
    EXPECT_FALSE(map.Load("m", path.c_str())) << c.what;
  }
}

TEST(HostileArchive, TheEmptyPackedMemberStillOpens) {
  testenv::TempDir dir;
  const std::string path = (dir / "empty.fpk").string();
  testenv::write_file(path, one_entry(kDataAt, 24, fpkfix::rle0(0, 0, 1, "")));
  CFPK f;
  ASSERT_TRUE(f.Create(path.c_str()));
  ASSERT_TRUE(f.Open("m"));
  EXPECT_EQ(f.GetFileSize(), 0);
  uint8_t b[4];
  EXPECT_EQ(f.Read(b, 4), 0);
}

TEST(HostilePicture, PicturesBeyondTheImageLimitAreRefusedBeforeAllocating) {
  // 65535 x 65535 pixels would need 16 GiB decoded; the file holds its whole offset table (a
  // quarter megabyte) and one byte of rows, enough to pass every size check of the file itself.
  std::string huge = kg_header(0xFFFF, 0xFFFF, 1);
  huge += std::string(size_t(0xFFFF) * 4, '\0');
  huge += '\0';
  testenv::TempDir dir;
  const std::string path = (dir / "huge.kg").string();
  testenv::write_file(path, huge);
  CKG kg;
  EXPECT_FALSE(kg.Load(path.c_str(), ""));
  EXPECT_EQ(kg.rowData, nullptr);
}

}  // namespace
