// What the tests that run the brelvo program share (the host, display, reader
// and Windows tests): a private directory holding a copy of the filter library
// (so its settings file and temporary JPEG are the test's own), the one way a
// test runs a program (what it prints, its exit status, its own resource
// counters), and making and reading picture files. The including test
// defines BRELVO_PROGRAM and BRELVO_FILTER_LIBRARY.
#pragma once

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/qr_readers.h"
#include "support/scratch_directory.h"

namespace host_test {

// A test's own directory with a way to put a copy of the filter library in it.
class PrivateDirectory : public ScratchDirectory {
 public:
  // Copies the filter library here and returns the copy's path.
  std::string CopyFilterLibrary() const {
    const std::string copy = file("libbrelvo.so");
    std::filesystem::copy_file(BRELVO_FILTER_LIBRARY, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
  }
};

struct ProgramRun {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// How a test starts a program beyond its arguments. The defaults run it in
// the test's directory as the test's own user, without a display, with what
// it prints collected in files.
struct ProgramSetup {
  std::vector<std::string> environment = {};  // NAME=VALUE settings for it alone
  // Runs in the program's place (found on PATH), with the program's path in
  // BRELVO; the arguments are ignored.
  std::vector<std::string> command = {};
  std::string standardInput = {};  // a file that standard input reads; empty: the test's own
  bool outputOnPipe = false;  // standard output a pipe whose bytes come back in out
  int umaskBits = -1;         // the umask of the run; -1: the test's own
  rlim_t fileSizeLimit = 0;   // how far a file may grow (SIGXFSZ ignored, so a write fails); 0: no limit
  uid_t user = 0;             // as this user and group when running as root; 0: as the test's own
  gid_t group = 0;
  std::string tag = {};       // names the files that collect what it prints, for runs at once
};

struct StartedProgram {
  pid_t pid = -1;
  std::string outPath;
  std::string errPath;
  int outPipe = -1;  // the reading end when standard output is a pipe
};

// Starts program with the arguments in directory; FinishProgram waits for it.
// A child that cannot take its setup exits 126, one that cannot become the
// user 125, and one that cannot be started 127.
inline StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                                   const ScratchDirectory& directory, const ProgramSetup& setup = {}) {
  StartedProgram started;
  const std::string prefix = setup.tag.empty() ? std::string() : setup.tag + ".";
  started.outPath = directory.file(prefix + "stdout.txt");
  started.errPath = directory.file(prefix + "stderr.txt");
  int ends[2] = {-1, -1};
  if (setup.outputOnPipe && pipe(ends) != 0) return started;
  started.pid = fork();
  if (started.pid == 0) {
    std::string name = program;
    std::vector<std::string> words = setup.command.empty() ? arguments : setup.command;
    if (setup.command.empty()) words.insert(words.begin(), name);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (const std::string& setting : setup.environment) {
      const std::size_t equals = setting.find('=');
      if (equals == std::string::npos || setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1) != 0) {
        _exit(126);
      }
    }
    if (chdir(directory.path().c_str()) != 0) _exit(126);
    // Whatever display the tests were started on, the program runs without one here.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const int out = setup.outputOnPipe ? ends[1] : open(started.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(started.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (setup.outputOnPipe) close(ends[0]);
    if (!setup.standardInput.empty()) {
      const int in = open(setup.standardInput.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0) _exit(126);
    }
    if (setup.fileSizeLimit != 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (setup.user != 0 && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(setup.group) != 0 || setuid(setup.user) != 0) _exit(125);
    }
    if (setup.umaskBits >= 0) umask(static_cast<mode_t>(setup.umaskBits));
    if (!setup.command.empty()) {
      if (setenv("BRELVO", program.c_str(), 1) != 0) _exit(126);
      execvp(argv[0], argv.data());
    } else {
      execv(name.c_str(), argv.data());
    }
    _exit(127);
  }
  if (setup.outputOnPipe) {
    close(ends[1]);
    started.outPipe = ends[0];
  }
  return started;
}

// Waits for the program and collects what it printed; usage, when given, gets
// the child's own counters (peak memory, processor time).
inline ProgramRun FinishProgram(const StartedProgram& started, rusage* usage = nullptr) {
  ProgramRun run;
  if (started.outPipe >= 0) {
    char buffer[65536];
    for (ssize_t got; (got = read(started.outPipe, buffer, sizeof buffer)) > 0;) {
      run.out.append(buffer, static_cast<std::size_t>(got));
    }
    close(started.outPipe);
  }
  int waitStatus = 0;
  rusage counters{};
  if (started.pid > 0 && wait4(started.pid, &waitStatus, 0, &counters) == started.pid && WIFEXITED(waitStatus)) {
    run.status = WEXITSTATUS(waitStatus);
  }
  if (usage != nullptr) *usage = counters;
  if (started.outPipe < 0) {
    const std::vector<std::uint8_t> out = ReadWholeFile(started.outPath);
    run.out.assign(out.begin(), out.end());
  }
  const std::vector<std::uint8_t> err = ReadWholeFile(started.errPath);
  run.err.assign(err.begin(), err.end());
  std::filesystem::remove(started.outPath);
  std::filesystem::remove(started.errPath);
  return run;
}

// Runs program with the arguments in directory and collects what it prints.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const ScratchDirectory& directory, const ProgramSetup& setup = {},
                             rusage* usage = nullptr) {
  return FinishProgram(StartProgram(program, arguments, directory, setup), usage);
}

// The same for the brelvo program.
inline StartedProgram StartBrelvo(const std::vector<std::string>& arguments, const PrivateDirectory& directory,
                                  const ProgramSetup& setup = {}) {
  return StartProgram(BRELVO_PROGRAM, arguments, directory, setup);
}

inline ProgramRun RunBrelvo(const std::vector<std::string>& arguments, const PrivateDirectory& directory,
                            const ProgramSetup& setup = {}, rusage* usage = nullptr) {
  return RunProgram(BRELVO_PROGRAM, arguments, directory, setup, usage);
}

// An opaque picture whose three channels change at different rates, so that a
// swapped or shifted channel shows: red, green, blue, alpha.
inline std::uint32_t Gradient(int x, int y) {
  return static_cast<std::uint32_t>((x * 5) & 0xFF) << 24 | static_cast<std::uint32_t>((y * 7) & 0xFF) << 16 |
         static_cast<std::uint32_t>(((x + y) * 3) & 0xFF) << 8 | 0xFF;
}

// Saves a picture whose pixels come from colour(x, y) as red, green, blue,
// alpha, in the given gdk-pixbuf format.
template <typename Colour>
void SavePicture(const std::string& path, int width, int height, Colour colour, const char* type = "png") {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgba = colour(x, y);
      guint8* p = pixels + y * stride + x * 4;
      p[0] = static_cast<guint8>(rgba >> 24);
      p[1] = static_cast<guint8>(rgba >> 16);
      p[2] = static_cast<guint8>(rgba >> 8);
      p[3] = static_cast<guint8>(rgba);
    }
  }
  gdk_pixbuf_save(pixbuf, path.c_str(), type, nullptr, nullptr);
  g_object_unref(pixbuf);
}

// A picture file as luminance, for the QR readers. Returns 0 when it cannot be read.
inline int LoadLum(const std::string& path, brelvo_test::LumImage* image) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (pixbuf == nullptr) return 0;
  image->width = gdk_pixbuf_get_width(pixbuf);
  image->height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  image->pixels.resize(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height));
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const guint8* p = pixels + y * stride + x * channels;
      image->pixels[static_cast<std::size_t>(y * image->width + x)] =
          static_cast<std::uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
    }
  }
  g_object_unref(pixbuf);
  return 1;
}

// The size of a JPEG (or any picture) held in memory; 0 by 0 when it cannot be decoded.
inline std::pair<int, int> DecodedSize(const std::vector<std::uint8_t>& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  std::pair<int, int> size{0, 0};
  if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf != nullptr) size = {gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)};
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return size;
}

// The number after "name": in a line of --json output, or -1.
inline long JsonNumber(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return -1;
  const char* start = json.c_str() + at + key.size();
  char* end = nullptr;
  const long value = std::strtol(start, &end, 10);
  return end != start ? value : -1;
}

// The string after "name": in a line of --json output (without escapes).
inline std::string JsonText(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":\"";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  const std::size_t end = json.find('"', start);
  return end == std::string::npos ? std::string() : json.substr(start, end - start);
}

// A test that runs the brelvo program in a private directory with a copy of
// the filter library of its own, so that runs never share settings.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { library = directory.CopyFilterLibrary(); }

  ProgramRun Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--filter", library});
    return RunBrelvo(arguments, directory);
  }

  PrivateDirectory directory;
  std::string library;
};

}  // namespace host_test
