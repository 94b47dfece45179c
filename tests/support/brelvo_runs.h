// What the tests that run the brelvo program share (the host, display, reader
// and Windows tests): a private directory holding a copy of the filter library
// (so its settings file and temporary JPEG are the test's own), running the
// program, and making and reading picture files. The including test defines
// BRELVO_PROGRAM and BRELVO_FILTER_LIBRARY.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs program with the given arguments in directory, collecting what it
// prints; environment holds NAME=VALUE settings for it alone. With a command,
// that runs in its place (found on PATH), with the program's path in BRELVO,
// and the arguments are ignored.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const ScratchDirectory& directory, const std::vector<std::string>& environment = {},
                             const std::vector<std::string>& command = {}) {
  const std::string outPath = directory.file("stdout.txt");
  const std::string errPath = directory.file("stderr.txt");
  ProgramRun run;
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string setting : environment) {
      const std::size_t equals = setting.find('=');
      if (equals == std::string::npos || setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1) != 0) {
        _exit(126);
      }
    }
    if (chdir(directory.path().c_str()) != 0) _exit(126);
    // Whatever display the tests were started on, the program runs without one here.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (!command.empty()) {
      std::vector<std::string> words = command;
      std::vector<char*> commandArgv;
      for (std::string& word : words) commandArgv.push_back(word.data());
      commandArgv.push_back(nullptr);
      if (setenv("BRELVO", program.c_str(), 1) != 0) _exit(126);
      if (std::freopen(outPath.c_str(), "w", stdout) == nullptr || std::freopen(errPath.c_str(), "w", stderr) == nullptr) {
        _exit(126);
      }
      execvp(commandArgv[0], commandArgv.data());
      _exit(127);
    }
    if (std::freopen(outPath.c_str(), "w", stdout) == nullptr || std::freopen(errPath.c_str(), "w", stderr) == nullptr) {
      _exit(126);
    }
    execv(name.c_str(), argv.data());
    _exit(127);
  }
  int waitStatus = 0;
  if (child > 0 && waitpid(child, &waitStatus, 0) == child && WIFEXITED(waitStatus)) {
    run.status = WEXITSTATUS(waitStatus);
  }
  const std::vector<std::uint8_t> out = ReadWholeFile(outPath);
  const std::vector<std::uint8_t> err = ReadWholeFile(errPath);
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

// The same for the brelvo program.
inline ProgramRun RunBrelvo(const std::vector<std::string>& arguments, const PrivateDirectory& directory,
                            const std::vector<std::string>& environment = {},
                            const std::vector<std::string>& command = {}) {
  return RunProgram(BRELVO_PROGRAM, arguments, directory, environment, command);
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
