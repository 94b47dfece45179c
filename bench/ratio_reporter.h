// A console reporter that also keeps each benchmark's real time per iteration,
// by name, and prints the ratios a benchmark shows after its run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The median when the run is repeated (--benchmark_repetitions), else the
// single run; keyed by the run's name, "<benchmark>/real_time".
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
        times[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints label, the time of run over over that of run under, and after on
  // one line, when both ran (a filter may leave either out).
  void PrintRatio(const char* label, const std::string& over, const std::string& under, const char* after = "") const {
    const auto top = times.find(over);
    const auto bottom = times.find(under);
    if (top != times.end() && bottom != times.end()) std::printf("%s%.3f%s\n", label, top->second / bottom->second, after);
  }

  std::map<std::string, double> times;
};

// Runs the benchmarks the command line selects into reporter. interleave: their
// repetitions in random order unless the command line says otherwise, so that
// ours and the peer's see the same machine.
inline void RunBenchmarks(int argc, char** argv, RatioReporter& reporter, bool interleave = false) {
  std::vector<char*> arguments(argv, argv + argc);
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  if (interleave && !arguments.empty()) arguments.insert(arguments.begin() + 1, interleaving);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  benchmark::RunSpecifiedBenchmarks(&reporter);
}
