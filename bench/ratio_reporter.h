// How every benchmark program runs: its cases registered with AddCase, a
// console reporter that keeps each case's real time per iteration and prints
// the ratios against the peers, and an exit status that says whether every
// case and every check held.
//
// Besides Google Benchmark's flags the programs take --smoke: each case runs
// one iteration, once, with its own checks and nothing timed. The tests run
// that, so that a benchmark whose case or check breaks fails them.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Set by TakeSmokeFlag, before any case is registered.
inline bool smokeRun = false;

// Takes --smoke out of the command line, which then holds only the library's
// flags. Call it first in main.
inline void TakeSmokeFlag(int& argc, char** argv) {
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--smoke") == 0) {
      smokeRun = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
}

// How a measured run times a case; a smoke run always takes one iteration.
struct Timing {
  int iterations = 0;   // 0: as many as the library's minimum time asks for
  int repetitions = 0;  // above 1: repeated, and only the aggregates reported
};

// Registers fn(state, args...) as name, timed in real time and shown in unit.
template <typename Function, typename... Arguments>
benchmark::internal::Benchmark* AddCase(const std::string& name, benchmark::TimeUnit unit, Timing timing,
                                        Function function, Arguments... arguments) {
  benchmark::internal::Benchmark* added =
      benchmark::RegisterBenchmark(name.c_str(), function, arguments...)->UseRealTime()->Unit(unit);
  if (smokeRun) return added->Iterations(1);
  if (timing.iterations > 0) added->Iterations(timing.iterations);
  if (timing.repetitions > 1) added->Repetitions(timing.repetitions)->ReportAggregatesOnly(true);
  return added;
}

// The console's report, and what the program prints and returns after it.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps the median when the case is repeated, else its single run, under
  // the name it was registered with.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        failures.push_back(run.benchmark_name() + ": " + run.error_message);
        continue;
      }
      // A case registered past AddCase would be timed in full here.
      if (smokeRun && run.run_type == Run::RT_Iteration && run.iterations != 1) {
        failures.push_back(run.benchmark_name() + ": more than one iteration in a smoke run (not added by AddCase)");
      }
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The real time per iteration of the case registered as name, or nullptr
  // when it did not run (a filter may leave it out). In a smoke run every case
  // runs, so a missing one is a failure.
  const double* Time(const std::string& name) {
    const auto found = times.find(name);
    if (found != times.end()) return &found->second;
    if (smokeRun) failures.push_back(name + ": did not run");
    return nullptr;
  }

  // Prints label, the time of case over over that of case under, and after
  // on one line, when both ran.
  void PrintRatio(const char* label, const std::string& over, const std::string& under, const char* after = "") {
    const double* top = Time(over);
    const double* bottom = Time(under);
    if (top != nullptr && bottom != nullptr) std::printf("%s%.3f%s\n", label, *top / *bottom, after);
  }

  // A check of the program's own that failed outside any case.
  void Fail(const std::string& problem) { failures.push_back(problem); }

  // 0 when every case that ran held its checks (and, in a smoke run, every
  // case ran), 1 otherwise, each failure named on standard error.
  int ExitStatus() const {
    for (const std::string& failure : failures) std::fprintf(stderr, "failed: %s\n", failure.c_str());
    if (failures.empty() && smokeRun) std::printf("smoke run: every case ran once and held its checks\n");
    return failures.empty() ? 0 : 1;
  }

  std::map<std::string, double> times;
  std::vector<std::string> failures;
};

// Runs the cases the command line selects into reporter. interleave: their
// repetitions in random order unless the command line says otherwise, so that
// ours and the peer's see the same machine.
inline void RunBenchmarks(int argc, char** argv, RatioReporter& reporter, bool interleave = false) {
  std::vector<char*> arguments(argv, argv + argc);
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  if (interleave && !smokeRun && !arguments.empty()) arguments.insert(arguments.begin() + 1, interleaving);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
    reporter.Fail("unrecognised arguments");
    return;
  }
  benchmark::RunSpecifiedBenchmarks(&reporter);
}
