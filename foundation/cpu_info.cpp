// CCPUInfo's detection: CPUID leaves for the maker, flags and name; the time-stamp counter over
// one second of the millisecond clock for the rate.
#include "foundation/cpu_info.h"

#include <cstring>
#include <string>

#include "foundation/util.h"
#include "platform/text/text.h"
#include "platform/time/time.h"

// Binds the probe to the real machine. Detect reaches the processor, the clocks and the log only
// through these four functions, so a different probe can replace all of them.
CPUProbe CPUProbe::System() {
  CPUProbe p;
  p.cpuid = [](uint32_t leaf, uint32_t out[4]) {
    plat::cpuid(leaf, 0, out);
    return true;  // every processor this program runs on has the instruction
  };
  p.readTSC = [] { return plat::read_tsc(); };
  p.milliseconds = [] { return plat::tick_count_ms(); };
  p.log = [](const char* line) { DebugLog("%s", line); };
  return p;
}

CCPUInfo::CCPUInfo() : m_probe(CPUProbe::System()) {
  m_vendorId[0] = m_name[0] = m_maker[0] = 0;
  Detect();
}

CCPUInfo::CCPUInfo(CPUProbe probe) : m_probe(std::move(probe)) {
  m_vendorId[0] = m_name[0] = m_maker[0] = 0;
}

CCPUInfo::~CCPUInfo() = default;

// Clears earlier results first, so a repeated call keeps nothing stale. It returns false only when
// the probe reports no CPUID, leaving the maker as unknown.
bool CCPUInfo::Detect() {
  m_mmx = m_sse = m_3dnow = m_e3dnow = false;
  m_mhz = 0;
  std::memset(m_vendorId, 0, sizeof m_vendorId);
  std::memset(m_name, 0, sizeof m_name);
  const std::string unknown = plat::utf8_to_cp932("不明");
  std::snprintf(m_maker, sizeof m_maker, "%s", unknown.c_str());

  uint32_t r[4];
  if (!m_probe.cpuid(0, r)) return false;
  const uint32_t highest = r[0];
  // The twelve letters arrive in EBX, EDX, ECX order, hence indices 1, 3, 2. The thirteenth byte
  // stays zero from the memset and ends the string for strcmp.
  std::memcpy(m_vendorId + 0, &r[1], 4);
  std::memcpy(m_vendorId + 4, &r[3], 4);
  std::memcpy(m_vendorId + 8, &r[2], 4);
  const bool intel = std::strcmp(m_vendorId, "GenuineIntel") == 0;
  const bool amd = std::strcmp(m_vendorId, "AuthenticAMD") == 0;
  if (intel) std::strcpy(m_maker, "Intel");
  if (amd) std::strcpy(m_maker, "AMD");
  // Leaf 1 does not exist here, so detection ends with an empty name, a rate of 0 and nothing
  // logged.
  if (highest == 0) return true;

  const char* shownVendor = m_vendorId;
  if (intel || amd) {
    m_probe.cpuid(1, r);
    m_mmx = (r[3] >> 23) & 1;
    m_sse = (r[3] >> 25) & 1;
  }
  if (intel) std::strcpy(m_name, "Pentium Family");
  if (amd) {
    m_probe.cpuid(0x80000000u, r);
    // Checked before reading the name, which takes leaves 0x80000002 to 0x80000004 at 16 bytes
    // each.
    if (r[0] >= 0x80000005u) {
      m_probe.cpuid(0x80000001u, r);
      m_3dnow = (r[3] >> 31) & 1;
      m_e3dnow = (r[3] >> 30) & 1;
      char brand[48];
      for (uint32_t i = 0; i < 3; ++i) {
        m_probe.cpuid(0x80000002u + i, r);
        std::memcpy(brand + 16 * i, r, 16);
      }
      std::memcpy(m_name, brand, 47);
      m_name[47] = 0;
    }
  }
  if (!intel && !amd) {
    m_probe.cpuid(1, r);
    m_mmx = (r[3] >> 23) & 1;
    std::snprintf(m_name, sizeof m_name, "%s", unknown.c_str());
    // For other makers the log shows the unknown text in place of the vendor letters, which remain
    // in m_vendorId.
    shownVendor = m_name;
  }

  // The whole 64-bit difference: the low 32 bits alone wrap within a second above 4.29 GHz.
  const uint64_t startTicks = m_probe.readTSC();
  const uint32_t startMs = m_probe.milliseconds();
  // Busy wait. The unsigned difference survives a wrap of the counter: from 0xFFFFFF00 to 0x100 it
  // is 512.
  while (uint32_t(m_probe.milliseconds() - startMs) < 1000) {
  }
  const uint64_t endTicks = m_probe.readTSC();
  // Ticks in one second divided by a million give MHz: 3,000,000,000 becomes 3000.
  m_mhz = uint32_t((endTicks - startTicks) / 1000000u);

  char line[256];
  FormatString(line, sizeof line, plat::utf8_to_cp932("情報：CPUInfo   Vendor[%s]\n").c_str(),
               shownVendor);
  m_probe.log(line);
  FormatString(line, sizeof line, "                name  [%s]\n", static_cast<const char*>(m_name));
  m_probe.log(line);
  FormatString(line, sizeof line, "                      %s %s %s %s\n", m_mmx ? "MMX" : "",
               m_sse ? "SSE" : "", m_3dnow ? "3DNow!" : "", m_e3dnow ? "E3DNow" : "");
  m_probe.log(line);
  return true;
}
