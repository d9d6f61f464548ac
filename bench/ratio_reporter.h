// A console reporter that also remembers each benchmark's throughput, so that a benchmark's
// main() can print how the measured ways compare once the table is out.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench_support {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) rate[r.benchmark_name()] = it->second.value;
      auto items = r.counters.find("items_per_second");
      if (items != r.counters.end()) item_rate[r.benchmark_name()] = items->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rate;
  std::map<std::string, double> item_rate;
};

}  // namespace bench_support
