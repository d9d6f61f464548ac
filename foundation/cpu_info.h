// CCPUInfo: the processor's maker, name, multimedia instruction sets and clock rate, found once
// and passed to the debug log.
#pragma once

#include <cstdint>
#include <functional>

// Where CCPUInfo gets its facts; tests put in a processor of their own.
struct CPUProbe {
  std::function<bool(uint32_t leaf, uint32_t out[4])> cpuid;  // false: no CPUID instruction
  std::function<uint64_t()> readTSC;
  std::function<uint32_t()> milliseconds;
  std::function<void(const char* line)> log;
  static CPUProbe System();
};

class CCPUInfo {
 public:
  // Detects at once with the real processor (about one second for the clock).
  CCPUInfo();
  // Keeps the probe; Detect is up to the caller.
  explicit CCPUInfo(CPUProbe probe);
  virtual ~CCPUInfo();

  bool Detect();

  bool m_mmx = false;
  bool m_sse = false;
  bool m_3dnow = false;
  bool m_e3dnow = false;
  uint32_t m_mhz = 0;
  char m_vendorId[13];
  char m_name[48];
  char m_maker[16];  // CP932

 private:
  CPUProbe m_probe;
};
