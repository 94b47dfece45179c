// The whole program as a user runs it: the real brelvo process from a picture
// file to the sheet file, against the pipeline a user would otherwise script
// (cjpeg, the record by printf, qrencode -S, montage), each a fresh process in
// the same run, interleaved. Three cases of 16 symbols, at 10-L, 20-L and
// 40-L, scale 4; the qrencode program refuses a record for 16 version 40
// symbols, so there the pipeline runs the same library through
// structured_qrencode. Before timing, each case checks what both made: sheet
// files of 4 by 4 symbols, and brelvo's read back by brelvo-read to the
// filter's JPEG. Prints the medians, the ratios, and brelvo's peak
// resident memory: the high-water mark of its own address space (VmHWM), read
// as it exits. (The rusage of a spawned child is no use here: it keeps the
// high-water mark of the address space it had before exec, the parent's.)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "photo_file.h"
#include "ratio_reporter.h"

// After the platform-free headers: the library's own.
#include "filter_jpeg.h"

extern char** environ;

namespace {

struct Case {
  const char* name = "";
  int version = 0;
  int payload = 0;  // record bytes per symbol at level L: data codewords less the 5 header bytes
  // Filled in by PrepareCase.
  std::string directory;
  std::int32_t width = 0, height = 0;
  std::size_t jpegBytes = 0;
  int pipelineSymbols = 0;
  long peakKib = 0;  // brelvo's largest resident memory over a few runs
  bool ready = false;
};

Case MakeCase(const char* name, int version, int dataCodewords) {
  Case c;
  c.name = name;
  c.version = version;
  c.payload = dataCodewords - 5;
  return c;
}

Case cases[] = {MakeCase("16x10-L", 10, 274), MakeCase("16x20-L", 20, 861), MakeCase("16x40-L", 40, 2956)};
constexpr int kSymbols = 16;
constexpr int kScale = 4;
constexpr int kQuality = 80;  // brelvo's default, and cjpeg's with -quality 80; both 4:2:0

std::string programDirectory;

// The JPEG length the filter writes for the picture at its default options
// (the same library calls; no JFIF marker).
std::size_t FilterJpegLength(const std::vector<std::uint8_t>& rgb, std::int32_t width, std::int32_t height) {
  unsigned char* memory = nullptr;
  const unsigned long size = CompressAsTheFilter(rgb.data(), width, height, kQuality, &memory);
  std::free(memory);
  return size;
}

std::size_t RecordLength(std::size_t jpeg) { return 33 + std::to_string(jpeg).size() + jpeg; }

// Starts the program with the arguments, its output to outputPath, and waits.
// Returns its exit status, -1 when it did not exit normally.
int Run(const std::vector<std::string>& arguments, const char* outputPath = "/dev/null") {
  std::vector<char*> argv;
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  int result = -1;
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) result = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

long HighWaterKib(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Runs the program once under ptrace, stopped as it exits, to read the
// high-water mark of its resident memory while its address space still
// stands. Returns it in KiB, or -1.
long PeakResidentKib(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (child < 0) return -1;
  long peak = -1;
  int exitStatus = -1;
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    int deliver = 0;
    if (WSTOPSIG(status) == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXIT) {
      peak = HighWaterKib(child);
    } else if (WSTOPSIG(status) == SIGTRAP && (status >> 16) == 0 && peak == -1) {
      // The stop after exec: from here on, stop once more at the exit.
      ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    } else {
      deliver = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
  }
  return exitStatus == 0 ? peak : -1;
}

std::vector<std::string> BrelvoCommand(const Case& c) {
  return {programDirectory + "/brelvo", c.directory + "/picture.bmp", "-o", c.directory + "/brelvo-sheet.png",
          "--scale", std::to_string(kScale), "--filter", c.directory + "/libbrelvo.so",
          "--ui", "version=" + std::to_string(c.version) + " level=L ok"};
}

std::vector<std::string> PipelineCommand(const Case& c) { return {"/bin/sh", c.directory + "/pipeline.sh"}; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The width and height in a PNG file's header, or false when it has none.
bool PngSize(const std::string& path, std::uint32_t& width, std::uint32_t& height) {
  const std::string file = ReadText(path);
  if (file.size() < 24 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || file.compare(12, 4, "IHDR") != 0) return false;
  const auto big32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(file[at + i]);
    return v;
  };
  width = big32(16);
  height = big32(20);
  return true;
}

// True when path is a PNG of 4 by 4 symbols of the case's version with their
// quiet zones at the case's scale.
bool IsSheetOfSixteen(const Case& c, const std::string& path) {
  const std::uint32_t side = static_cast<std::uint32_t>((4 * c.version + 17 + 8) * kScale * 4);
  std::uint32_t width = 0, height = 0;
  return PngSize(path, width, height) && width == side && height == side;
}

// Makes the case's directory: a picture whose record needs 16 symbols (about
// 15.5 symbols' worth, so cjpeg's extra JFIF marker changes nothing), a copy of
// the filter library (its settings file and TEMP.jpg stay in there), and the
// pipeline's script. Runs both once and checks what they made.
bool PrepareCase(Case& c, const std::string& root, std::string& problem) {
  c.directory = root + "/" + c.name;
  std::filesystem::create_directories(c.directory);
  const double goal = 15.5 * c.payload;
  std::int32_t low = 8, high = 4000;
  while (low < high) {
    const std::int32_t mid = (low + high) / 2;
    const std::size_t jpeg = FilterJpegLength(Photo(mid, mid * 3 / 4), mid, mid * 3 / 4);
    if (static_cast<double>(RecordLength(jpeg)) < goal) low = mid + 1; else high = mid;
  }
  // The length does not grow evenly with the size (the blocks at the edges):
  // take the size nearest the goal around the one found.
  double best = 1e300;
  for (std::int32_t width = std::max(8, low - 24); width <= low + 24; ++width) {
    const std::int32_t height = width * 3 / 4;
    const double off = std::fabs(static_cast<double>(RecordLength(FilterJpegLength(Photo(width, height), width, height))) - goal);
    if (off < best) {
      best = off;
      c.width = width;
      c.height = height;
    }
  }
  const std::vector<std::uint8_t> rgb = Photo(c.width, c.height);
  unsigned char* filterJpeg = nullptr;
  c.jpegBytes = CompressAsTheFilter(rgb.data(), c.width, c.height, kQuality, &filterJpeg);
  const std::string expectedJpeg(reinterpret_cast<const char*>(filterJpeg), c.jpegBytes);
  std::free(filterJpeg);
  const std::size_t symbols = (RecordLength(c.jpegBytes) + static_cast<std::size_t>(c.payload) - 1) / static_cast<std::size_t>(c.payload);
  if (symbols != kSymbols) {
    problem = "no picture size gives 16 symbols";
    return false;
  }
  if (!WriteBmp(c.directory + "/picture.bmp", rgb, c.width, c.height)) {
    problem = "cannot write the picture";
    return false;
  }
  std::error_code error;
  std::filesystem::copy_file(programDirectory + "/libbrelvo.so", c.directory + "/libbrelvo.so",
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    problem = "cannot copy the filter library: " + error.message();
    return false;
  }
  const std::string encoder =
      c.version < 40 ? "qrencode -S -8 -v " + std::to_string(c.version) + " -l L -s 4 -m 4 -o sym.png"
                     : "'" + programDirectory + "/structured_qrencode' " + std::to_string(c.version) + " L sym.png";
  std::ofstream script(c.directory + "/pipeline.sh");
  script << "set -e\n"
         << "cd '" << c.directory << "'\n"
         << "rm -f sym-*.png\n"
         << "cjpeg -quality " << kQuality << " -outfile pipeline.jpg picture.bmp\n"
         << "{ printf 'CNTS:TYPE:image/jpeg;LNG:%d;BODY:' \"$(wc -c < pipeline.jpg)\"; cat pipeline.jpg; printf ';;'; }"
            " > record.bin\n"
         << encoder << " < record.bin\n"
         << "montage sym-*.png -tile 4x -geometry +0+0 pipeline-sheet.png\n";
  script.close();

  // What each made is checked on the files: the sheet's size, and brelvo's
  // symbols read back to the very JPEG the filter writes.
  const std::string output = c.directory + "/brelvo.txt";
  if (Run(BrelvoCommand(c), output.c_str()) != 0 || !IsSheetOfSixteen(c, c.directory + "/brelvo-sheet.png")) {
    problem = "brelvo did not make a sheet of 4 by 4 symbols: " + ReadText(output);
    return false;
  }
  const std::string readOutput = c.directory + "/read.txt";
  const std::string readJpeg = c.directory + "/read.jpg";
  if (Run({programDirectory + "/brelvo-read", c.directory + "/brelvo-sheet.png", "-o", readJpeg}, readOutput.c_str()) != 0 ||
      ReadText(readJpeg) != expectedJpeg) {
    problem = "brelvo's sheet does not read back to the filter's JPEG: " + ReadText(readOutput);
    return false;
  }
  const std::string pipelineOutput = c.directory + "/pipeline.txt";
  const int pipeline = Run(PipelineCommand(c), pipelineOutput.c_str());
  if (pipeline != 0 || !IsSheetOfSixteen(c, c.directory + "/pipeline-sheet.png")) {
    problem = "the pipeline did not make a sheet of 4 by 4 symbols: " + ReadText(pipelineOutput);
    return false;
  }
  for (const auto& entry : std::filesystem::directory_iterator(c.directory)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("sym-", 0) == 0) ++c.pipelineSymbols;
  }
  if (c.pipelineSymbols != kSymbols) {
    problem = "the pipeline made " + std::to_string(c.pipelineSymbols) + " symbols";
    return false;
  }
  const int peakRuns = smokeRun ? 1 : 5;
  for (int run = 0; run < peakRuns; ++run) {
    const long peak = PeakResidentKib(BrelvoCommand(c));
    if (peak < 0) {
      problem = "brelvo's peak memory could not be read";
      return false;
    }
    c.peakKib = std::max(c.peakKib, peak);
  }
  c.ready = true;
  return true;
}

void RunBrelvo(benchmark::State& state, Case* c) {
  if (!c->ready) {
    state.SkipWithError("case not prepared");
    return;
  }
  const std::vector<std::string> command = BrelvoCommand(*c);
  for (auto _ : state) {
    if (Run(command) != 0) {
      state.SkipWithError("brelvo failed");
      break;
    }
  }
}

void RunPipeline(benchmark::State& state, Case* c) {
  if (!c->ready) {
    state.SkipWithError("case not prepared");
    return;
  }
  const std::vector<std::string> command = PipelineCommand(*c);
  for (auto _ : state) {
    if (Run(command) != 0) {
      state.SkipWithError("pipeline failed");
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  TakeSmokeFlag(argc, argv);
  programDirectory = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  char pattern[] = "/tmp/brelvo-process-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::fprintf(stderr, "process_bench: no temporary directory\n");
    return 1;
  }
  const std::string root = pattern;
  for (Case& c : cases) {
    std::string problem;
    if (!PrepareCase(c, root, problem)) {
      std::fprintf(stderr, "process_bench: %s: %s (files kept in %s)\n", c.name, problem.c_str(), c.directory.c_str());
      return 1;
    }
    std::printf("%s: picture %d x %d, JPEG %zu bytes, record %zu bytes: brelvo 16 symbols, pipeline %d; "
                "brelvo's peak resident memory %.2f MiB\n",
                c.name, c.width, c.height, c.jpegBytes, RecordLength(c.jpegBytes), c.pipelineSymbols,
                static_cast<double>(c.peakKib) / 1024.0);
    AddCase(std::string(c.name) + "/brelvo", benchmark::kMillisecond, {.iterations = 20, .repetitions = 9}, RunBrelvo, &c);
    AddCase(std::string(c.name) + "/pipeline", benchmark::kMillisecond, {.iterations = 4, .repetitions = 9}, RunPipeline,
            &c);
  }

  RatioReporter reporter;
  RunBenchmarks(argc, argv, reporter, true);
  std::printf("hardware_concurrency: %u\n", std::thread::hardware_concurrency());
  for (const Case& c : cases) {
    const double* brelvo = reporter.Time(std::string(c.name) + "/brelvo");
    const double* pipeline = reporter.Time(std::string(c.name) + "/pipeline");
    if (brelvo == nullptr || pipeline == nullptr) continue;
    std::printf("%s: brelvo %.2f ms, pipeline %.2f ms (medians): brelvo / pipeline %.3f (target <= 0.1)\n", c.name,
                *brelvo, *pipeline, *brelvo / *pipeline);
  }
  const Case& largest = cases[2];
  std::printf("%s: brelvo's peak resident memory (VmHWM) %.2f MiB (target <= 16)\n", largest.name,
              static_cast<double>(largest.peakKib) / 1024.0);
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return reporter.ExitStatus();
}
