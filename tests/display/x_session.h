// A private X server for a test and the real input it is given: Xvfb started
// and stopped by the test, xdotool for the pointer and the keys (XTEST), and
// ImageMagick's import for screenshots. Missing tools fail the test: they are
// installed by scripts/install-deps.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace display_test {

inline void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

class XServer {
 public:
  // Starts Xvfb on a display number of its own choosing (-displayfd).
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = fork();
    if (server_ == 0) {
      close(fds[0]);
      if (std::freopen("/dev/null", "w", stderr) == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr)
        _exit(126);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~XServer() {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

  // Runs a shell command with this display; returns its exit status.
  int Run(const std::string& command) const {
    const int status = std::system(("DISPLAY=" + name_ + " " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Its output, first line.
  std::string Output(const std::string& command) const {
    std::string line;
    if (FILE* pipe = popen(("DISPLAY=" + name_ + " " + command).c_str(), "r"); pipe != nullptr) {
      char buffer[256];
      if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) line = buffer;
      pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
  }

  // Real input through XTEST, with a pause for the program to take it in.
  void MoveTo(int x, int y) const {
    Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    Pause(150);
  }
  void Press() const {
    Run("xdotool mousedown 1");
    Pause(150);
  }
  void Release() const {
    Run("xdotool mouseup 1");
    Pause(300);
  }
  void Click(int x, int y) const {
    MoveTo(x, y);
    Run("xdotool click 1");
    Pause(400);
  }
  void Key(const std::string& key) const {
    Run("xdotool key " + key);
    Pause(400);
  }

  // The whole screen as an RGB pixbuf (caller unrefs), or null.
  GdkPixbuf* Screenshot(const std::string& path) const {
    if (Run("import -window root " + path) != 0) return nullptr;
    return gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  }

 private:
  pid_t server_ = -1;
  std::string name_;
};

// The pixel at (x, y) of a pixbuf as 0xRRGGBB.
inline std::uint32_t PixelAt(GdkPixbuf* pixbuf, int x, int y) {
  const guint8* p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                    x * gdk_pixbuf_get_n_channels(pixbuf);
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// A program run in the background, with its own environment additions.
class BackgroundRun {
 public:
  BackgroundRun(const std::vector<std::string>& argv, const std::string& directory,
                const std::map<std::string, std::string>& environment)
      : out_(directory + "/run-stdout.txt"), err_(directory + "/run-stderr.txt") {
    child_ = fork();
    if (child_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(126);
      for (const auto& [name, value] : environment) {
        if (value.empty()) unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
      }
      if (std::freopen(out_.c_str(), "w", stdout) == nullptr || std::freopen(err_.c_str(), "w", stderr) == nullptr)
        _exit(126);
      std::vector<std::string> copies = argv;
      std::vector<char*> pointers;
      for (std::string& word : copies) pointers.push_back(word.data());
      pointers.push_back(nullptr);
      execv(pointers[0], pointers.data());
      _exit(127);
    }
  }
  ~BackgroundRun() {
    if (child_ > 0 && status_ == kRunning) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  bool running() {
    Poll();
    return status_ == kRunning;
  }
  // Waits for the exit; -1 when it did not exit normally within the time given
  // (a hung dialog), after which it is killed.
  int Wait(int seconds) {
    for (int i = 0; i < seconds * 20 && running(); ++i) Pause(50);
    if (status_ == kRunning) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
      status_ = -1;
    }
    return status_;
  }
  std::string out() const { return Slurp(out_); }
  std::string err() const { return Slurp(err_); }

 private:
  static constexpr int kRunning = -2;
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Poll() {
    if (status_ != kRunning || child_ <= 0) return;
    int waitStatus = 0;
    if (waitpid(child_, &waitStatus, WNOHANG) == child_) status_ = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  }
  pid_t child_ = -1;
  int status_ = kRunning;
  std::string out_;
  std::string err_;
};

// The widget report the GTK back end writes (BRELVO_WIDGET_REPORT).
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  int centreX() const { return x + width / 2; }
  int centreY() const { return y + height / 2; }
};
struct BarGeometry {
  int troughStart = 0, troughLength = 0, sliderStart = 0, sliderEnd = 0;
};
struct WidgetReport {
  bool complete = false;
  ScreenRect client;
  ScreenRect picture;  // the sheet window's picture
  double pictureScale = 0;
  std::vector<std::pair<int, ScreenRect>> controls;  // template order: id, rectangle
  std::map<int, BarGeometry> bars;
  std::map<int, std::string> texts;  // what the edits show
  std::map<int, int> lists;          // the lists' selections
  std::map<int, int> checks;         // the check boxes' and radio buttons' marks

  const ScreenRect* control(int id) const {
    for (const auto& [controlId, rect] : controls)
      if (controlId == id) return &rect;
    return nullptr;
  }
};

inline WidgetReport ReadWidgetReport(const std::string& path) {
  WidgetReport report;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "client") {
      words >> report.client.x >> report.client.y >> report.client.width >> report.client.height;
    } else if (kind == "control") {
      int order = 0, id = 0;
      ScreenRect rect;
      words >> order >> id >> rect.x >> rect.y >> rect.width >> rect.height;
      report.controls.emplace_back(id, rect);
    } else if (kind == "bar") {
      int id = 0;
      BarGeometry bar;
      words >> id >> bar.troughStart >> bar.troughLength >> bar.sliderStart >> bar.sliderEnd;
      report.bars[id] = bar;
    } else if (kind == "text") {
      int id = 0;
      words >> id;
      std::string text;
      std::getline(words >> std::ws, text);
      report.texts[id] = text;
    } else if (kind == "list") {
      int id = 0;
      words >> id >> report.lists[id];
    } else if (kind == "check") {
      int id = 0;
      words >> id >> report.checks[id];
    } else if (kind == "picture") {
      words >> report.picture.x >> report.picture.y >> report.picture.width >> report.picture.height >>
          report.pictureScale;
    } else if (kind == "end") {
      report.complete = true;
    }
  }
  return report;
}

// Waits until the report is there whole and satisfies ready.
template <typename Ready>
WidgetReport AwaitWidgetReport(const std::string& path, BackgroundRun& run, Ready ready) {
  WidgetReport report;
  for (int i = 0; i < 600 && run.running(); ++i) {
    report = ReadWidgetReport(path);
    if (report.complete && ready(report)) return report;
    Pause(50);
  }
  return WidgetReport{};
}

}  // namespace display_test
