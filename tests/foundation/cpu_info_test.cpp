// CCPUInfo with a made-up processor: makers, flags, names, the clock and the log.
#include "foundation/cpu_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/text/text.h"

namespace {

// Feeds CCPUInfo a made-up processor, so that Detect() does not depend on the machine running the
// tests. Each test fills the leaves, and a counter rate where a clock is measured, then hands over
// Probe() and checks the detected fields and often the log. The probe's lambdas point back to the
// FakeCpu, which must stay in place while they are in use. Counter and clock both follow ms, so
// time moves only when milliseconds() is called.
struct FakeCpu {
  std::map<uint32_t, std::vector<uint32_t>> leaves;
  uint64_t tscStart = 0, tscPerSecond = 0;
  uint32_t ms = 0;
  int msCalls = 0;
  std::vector<std::string> log;

  CPUProbe Probe() {
    CPUProbe p;
    p.cpuid = [this](uint32_t leaf, uint32_t out[4]) {
      auto it = leaves.find(leaf);
      // A leaf missing from the map reads as four zeros and still succeeds; one that is present
      // must hold four values, since all four are indexed.
      for (int i = 0; i < 4; ++i) out[i] = it == leaves.end() ? 0 : it->second[size_t(i)];
      return true;
    };
    p.readTSC = [this] { return tscStart + uint64_t(ms) * (tscPerSecond / 1000); };
    p.milliseconds = [this] {
      ++msCalls;
      return ms += 7;  // a clock that moves on its own
    };
    p.log = [this](const char* line) { log.push_back(line); };
    return p;
  }
};

// Vendor registers are EBX, EDX, ECX.
std::vector<uint32_t> Vendor(const char* id, uint32_t highest) {
  uint32_t r[3];
  // The probe's order is EAX, EBX, ECX, EDX, so the last two parts change places: "CyrixInstead"
  // is stored as highest, "Cyri", "tead", "xIns".
  std::memcpy(r, id, 12);
  return {highest, r[0], r[2], r[1]};
}

TEST(CPUInfoTest, OtherMakerGivesUnknownAndOnlyMmx) {
  FakeCpu cpu;
  cpu.leaves[0] = Vendor("CyrixInstead", 1);
  cpu.leaves[1] = {0, 0, 0, (1u << 23) | (1u << 25)};
  cpu.tscPerSecond = 200000000;
  CCPUInfo info(cpu.Probe());
  ASSERT_TRUE(info.Detect());
  const std::string unknown = plat::utf8_to_cp932("不明");
  EXPECT_EQ(std::string(info.m_maker), unknown);
  EXPECT_EQ(std::string(info.m_name), unknown);
  EXPECT_STREQ(info.m_vendorId, "CyrixInstead");
  EXPECT_TRUE(info.m_mmx);
  EXPECT_FALSE(info.m_sse);
  EXPECT_GE(info.m_mhz, 200u);  // the fake clock overshoots the second by a few ms
  EXPECT_LE(info.m_mhz, 202u);
  ASSERT_EQ(cpu.log.size(), 3u);
  EXPECT_EQ(cpu.log[0], plat::utf8_to_cp932("情報：CPUInfo   Vendor[不明]\n"));
  EXPECT_EQ(cpu.log[2], "                      MMX   \n");
}

TEST(CPUInfoTest, HighestLeafZeroGivesVendorAndMakerOnly) {
  FakeCpu cpu;
  cpu.leaves[0] = Vendor("GenuineIntel", 0);
  // Every flag is set although leaf 0 gives 0 as the highest leaf, so reading this one anyway
  // would turn m_mmx on and fail the test.
  cpu.leaves[1] = {0, 0, 0, 0xFFFFFFFF};
  CCPUInfo info(cpu.Probe());
  ASSERT_TRUE(info.Detect());
  EXPECT_STREQ(info.m_vendorId, "GenuineIntel");
  EXPECT_STREQ(info.m_maker, "Intel");
  EXPECT_FALSE(info.m_mmx);
  EXPECT_EQ(info.m_mhz, 0u);
  EXPECT_EQ(cpu.msCalls, 0);  // no clock measured
  EXPECT_TRUE(cpu.log.empty());
}

TEST(CPUInfoTest, ClockAboveFourGigahertzUsesTheWholeCounterDifference) {
  struct Case {
    uint64_t start, perSecond;
    uint32_t mhz;
  };
  // 5,000,000,000 ticks do not fit 32 bits: the low half alone, 705,032,704, would give 705 MHz.
  // The second start is 2^32 ticks below the top, so at 4.5 million ticks per ms it wraps too,
  // after about 954 ms.
  for (Case c : {Case{0, 5000000000ull, 5000}, Case{0xFFFFFFFF00000000ull, 4500000000ull, 4500},
                 Case{~0ull - 1000, 3000000000ull, 3000}}) {  // the last one wraps
    FakeCpu cpu;
    cpu.leaves[0] = Vendor("GenuineIntel", 1);
    cpu.leaves[1] = {0, 0, 0, (1u << 23) | (1u << 25)};
    cpu.tscStart = c.start;
    cpu.tscPerSecond = c.perSecond;
    CCPUInfo info(cpu.Probe());
    ASSERT_TRUE(info.Detect());
    // The fake clock moves 7 ms per read, so the wait ends between 1000 and 1007 ms.
    EXPECT_GE(info.m_mhz, c.mhz);
    EXPECT_LE(info.m_mhz, c.mhz + c.mhz / 100);
    EXPECT_STREQ(info.m_name, "Pentium Family");
    EXPECT_TRUE(info.m_mmx && info.m_sse);
  }
}

TEST(CPUInfoTest, AmdReadsTheBrandStringAndThe3DNowFlags) {
  FakeCpu cpu;
  cpu.leaves[0] = Vendor("AuthenticAMD", 1);
  cpu.leaves[1] = {0, 0, 0, 1u << 23};
  cpu.leaves[0x80000000u] = {0x80000008u, 0, 0, 0};
  cpu.leaves[0x80000001u] = {0, 0, 0, (1u << 31)};
  // 45 characters, padded with NULs to the 48 bytes that three leaves of 16 hold; the cut at 47
  // below therefore drops nothing.
  const char brand[48] = "AMD Example Processor 9000 with a long name..";
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t r[4];
    std::memcpy(r, brand + 16 * i, 16);
    cpu.leaves[0x80000002u + i] = {r[0], r[1], r[2], r[3]};
  }
  cpu.tscPerSecond = 1000000000;
  CCPUInfo info(cpu.Probe());
  ASSERT_TRUE(info.Detect());
  EXPECT_STREQ(info.m_maker, "AMD");
  EXPECT_EQ(std::string(info.m_name), std::string(brand).substr(0, 47));
  EXPECT_TRUE(info.m_3dnow);
  EXPECT_FALSE(info.m_e3dnow);
  EXPECT_EQ(cpu.log[2], "                      MMX  3DNow! \n");
}

}  // namespace
