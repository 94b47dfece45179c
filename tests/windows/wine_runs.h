// What the tests that run brelvo-host.exe under Wine share: a folder holding
// the DLL and the host, runs started there and waited for (none may hang the
// suite), the locales Wine takes its ANSI code page from, and the sheets and
// screenshots read back as RGB. The including test defines
// BRELVO_WINDOWS_DLL, BRELVO_WINDOWS_HOST and BRELVO_LOCALE_DIR (a folder of
// its own where the Japanese locale is made).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/brelvo_runs.h"

namespace wine_test {

// A run that has not ended by then is stuck (a dialog nobody answers); it is
// ended and fails the test rather than hang the suite.
constexpr auto kStuckAfter = std::chrono::seconds(120);

// The exit status of a shell command, or -1 when it did not exit normally.
inline int RunTool(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Copies the DLL and the host into folder, as a user puts them beside each other.
inline void PutWindowsFiles(const std::string& folder) {
  std::filesystem::copy_file(BRELVO_WINDOWS_DLL, folder + "/brelvo.dll");
  std::filesystem::copy_file(BRELVO_WINDOWS_HOST, folder + "/brelvo-host.exe");
}

// A private directory, or a folder of the given name inside one, holding the
// DLL and the host.
class WindowsFolder {
 public:
  explicit WindowsFolder(const std::string& name = "") : path_(name.empty() ? directory_.path() : directory_.file(name)) {
    std::filesystem::create_directories(path_);
    PutWindowsFiles(path_);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  bool has(const std::string& name) const { return std::filesystem::exists(file(name)); }

 private:
  host_test::PrivateDirectory directory_;
  std::string path_;
};

// The settings of a run: NAME=VALUE, for that run alone.
using Environment = std::vector<std::string>;

// A Japanese locale, made once into the test's own folder: Wine takes the
// ANSI code page from it (932).
inline Environment JapaneseLocale() {
  static const bool made =
      RunTool("localedef -i ja_JP -f UTF-8 '" BRELVO_LOCALE_DIR "/ja_JP.UTF-8' >/dev/null 2>&1") == 0;
  EXPECT_TRUE(made) << "localedef could not make ja_JP.UTF-8 (bash scripts/install-deps wine)";
  return {"LOCPATH=" BRELVO_LOCALE_DIR, "LANG=ja_JP.UTF-8", "LC_ALL=ja_JP.UTF-8"};
}

// The default locale here, whose ANSI code page under Wine is 1252.
inline Environment WesternLocale() { return {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"}; }

// Starts brelvo-host.exe from directory under Wine, on the display the
// tests were given. What it prints goes to TAGstdout.txt and TAGstderr.txt
// there, so that runs side by side keep theirs apart. program is the host's
// path when it lies elsewhere.
inline pid_t StartWine(const std::vector<std::string>& arguments, const std::string& directory,
                       const Environment& environment = {}, const std::string& tag = "",
                       const std::string& program = "brelvo-host.exe") {
  const pid_t child = fork();
  if (child == 0) {
    for (const std::string& setting : environment) {
      const std::size_t equals = setting.find('=');
      if (equals == std::string::npos ||
          setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1) != 0) {
        _exit(126);
      }
    }
    std::vector<std::string> copies{"wine", program};
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (std::freopen((tag + "stdout.txt").c_str(), "w", stdout) == nullptr ||
        std::freopen((tag + "stderr.txt").c_str(), "w", stderr) == nullptr) {
      _exit(126);
    }
    execvp("wine", argv.data());
    _exit(127);
  }
  return child;
}

// Waits for the run and takes what it printed; the status is -1 when it did
// not exit normally or was stuck (which fails the test).
inline host_test::ProgramRun FinishWine(pid_t child, const std::string& directory, const std::string& tag = "") {
  host_test::ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + kStuckAfter;
  int waitStatus = 0;
  pid_t done = 0;
  while (child > 0 && (done = waitpid(child, &waitStatus, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &waitStatus, 0);
      ADD_FAILURE() << "brelvo-host.exe was stuck and had to be ended";
      done = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == child && WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
  const std::string out = directory + "/" + tag + "stdout.txt";
  const std::string err = directory + "/" + tag + "stderr.txt";
  run.out = ReadText(out);
  run.err = ReadText(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

inline host_test::ProgramRun RunWindowsHost(const std::vector<std::string>& arguments, const WindowsFolder& folder,
                                            const Environment& environment = {}) {
  return FinishWine(StartWine(arguments, folder.path(), environment), folder.path());
}

// Waits until the run's output holds words; false when it never does.
inline bool WaitForOutput(const std::string& directory, const std::string& tag, const std::string& words) {
  const auto deadline = std::chrono::steady_clock::now() + kStuckAfter;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ReadText(directory + "/" + tag + "stdout.txt").find(words) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

struct ScreenRectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Waits until the host says where the dialog is open, "the dialog is open at
// X,Y, W x H pixels", and then the words after it (by default the end of that
// line, said once the first preview is drawn).
inline bool WaitForOpenDialog(const std::string& directory, ScreenRectangle& frame, const std::string& tag = "",
                              const std::string& thenWords = " pixels") {
  const auto deadline = std::chrono::steady_clock::now() + kStuckAfter;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string out = ReadText(directory + "/" + tag + "stdout.txt");
    const std::size_t at = out.find("the dialog is open at ");
    if (at != std::string::npos && out.find(thenWords, at) != std::string::npos) {
      return std::sscanf(out.c_str() + at, "the dialog is open at %d,%d, %d x %d pixels", &frame.x, &frame.y,
                         &frame.width, &frame.height) == 4;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // red, green, blue, top row first
};

// A picture file (a sheet or a screenshot) as RGB. Returns 0 when it cannot be read.
inline int LoadRgb(const std::string& path, RgbImage& image) {
  image = RgbImage{};
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (pixbuf == nullptr) return 0;
  image.width = gdk_pixbuf_get_width(pixbuf);
  image.height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const guint8* p = pixels + y * stride + x * channels;
      image.pixels.insert(image.pixels.end(), p, p + 3);
    }
  }
  g_object_unref(pixbuf);
  return 1;
}

// Pixels of the screenshot near a colour of the picture.
inline int CountNear(const RgbImage& image, int red, int green, int blue) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
    if (std::abs(image.pixels[i] - red) < 40 && std::abs(image.pixels[i + 1] - green) < 40 &&
        std::abs(image.pixels[i + 2] - blue) < 40) {
      ++count;
    }
  }
  return count;
}

// The X server's own picture of the screen, cut to the dialog's frame, into
// shot. Returns the tool's exit status.
inline int Photograph(const char* display, const ScreenRectangle& frame, const std::string& shot) {
  std::filesystem::remove(shot);
  const std::string crop = std::to_string(frame.width) + "x" + std::to_string(frame.height) + "+" +
                           std::to_string(frame.x) + "+" + std::to_string(frame.y);
  std::string command = "/usr/bin/import -display '";
  command.append(display).append("' -window root -crop ").append(crop).append(" +repage '").append(shot).append("'");
  return RunTool(command);
}

// A person's run in folder, which holds the sample picture: the real dialog on
// the display, photographed from the X server into shot with the picture in
// its preview, then closed with Esc on the keyboard, which cancels. open says
// whether the dialog was seen open with drawnWords after its place (as
// WaitForOpenDialog waits).
inline host_test::ProgramRun PhotographTheDialogThenPressEsc(const char* display, const WindowsFolder& folder,
                                                             const std::string& shot, const Environment& environment,
                                                             const std::string& drawnWords, bool& open) {
  const pid_t child = StartWine({"sample.png", "-o", "sheet.bmp"}, folder.path(), environment);
  ScreenRectangle frame;
  open = WaitForOpenDialog(folder.path(), frame, "", drawnWords);
  if (open) {
    EXPECT_EQ(Photograph(display, frame, shot), 0);
    RgbImage picture;
    EXPECT_EQ(LoadRgb(shot, picture), 1) << shot;
    EXPECT_EQ(picture.width, frame.width);
    EXPECT_EQ(picture.height, frame.height);
    // The house and the sun of the sample picture (260 and 253 pixels of it).
    EXPECT_GT(CountNear(picture, 200, 40, 40), 150);
    EXPECT_GT(CountNear(picture, 255, 220, 40), 150);
    EXPECT_EQ(RunTool("/usr/bin/xdotool key Escape"), 0);
  }
  return FinishWine(child, folder.path());
}

}  // namespace wine_test
