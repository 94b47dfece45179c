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
#include <cstring>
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
  // Starts Xvfb on a display number of its own choosing (-displayfd), with a
  // screen of width x height pixels.
  explicit XServer(int width = 1280, int height = 1024) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = fork();
    if (server_ == 0) {
      close(fds[0]);
      if (std::freopen("/dev/null", "w", stderr) == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr)
        _exit(126);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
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
    std::string line = AllOutput(command);
    if (const std::size_t end = line.find('\n'); end != std::string::npos) line.resize(end);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  // All of its output.
  std::string AllOutput(const std::string& command) const {
    std::string text;
    if (FILE* pipe = popen(("DISPLAY=" + name_ + " " + command).c_str(), "r"); pipe != nullptr) {
      char buffer[256];
      std::size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
      pclose(pipe);
    }
    return text;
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

// A window manager from Debian on a test's X server: openbox or metacity as
// installed, with its own defaults, its settings and caches in a directory of
// the test's. Started and stopped by the test.
class WindowManager {
 public:
  WindowManager(const XServer& server, const std::string& program, const std::string& home) {
    manager_ = fork();
    if (manager_ == 0) {
      setenv("DISPLAY", server.name().c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
      setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
      setenv("GSETTINGS_BACKEND", "memory", 1);
      setenv("NO_AT_BRIDGE", "1", 1);
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
      if (std::freopen("/dev/null", "w", stderr) == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr)
        _exit(126);
      execlp(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // It manages the screen once it has said so on the root window. Its first
    // start in a fresh cache folder builds the font cache, which takes many
    // seconds on a busy machine, so the wait is long; a manager that has
    // exited is not waited for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!managing_ && std::chrono::steady_clock::now() < deadline) {
      managing_ = server.Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
      if (managing_) break;
      int status = 0;
      if (waitpid(manager_, &status, WNOHANG) == manager_) {
        manager_ = -1;
        why_ = "it exited with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        break;
      }
      Pause(50);
    }
    if (!managing_ && why_.empty()) why_ = "it did not say so on the root window within 90 s";
  }
  ~WindowManager() {
    if (manager_ > 0) {
      kill(manager_, SIGTERM);
      waitpid(manager_, nullptr, 0);
    }
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool ok() const { return managing_; }
  const std::string& why() const { return why_; }

 private:
  pid_t manager_ = -1;
  bool managing_ = false;
  std::string why_;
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
  ScreenRect picture;  // the sheet window's picture, whole (parts of it may be scrolled out of view)
  ScreenRect view;     // the part of the sheet window that shows the picture
  int zoom = 0;        // screen pixels a module in the sheet window
  std::string written;  // where the sheet window says the sheet was written
  double pictureScale = 0;
  std::vector<std::pair<int, ScreenRect>> controls;  // template order: id, rectangle
  std::map<int, BarGeometry> bars;
  std::map<int, std::string> texts;  // what the edits show
  std::map<int, int> drawnWidths;    // how wide the edits' texts are drawn, in pixels
  std::map<int, int> lists;          // the lists' selections
  std::map<int, int> checks;         // the check boxes' and radio buttons' marks
  std::map<int, ScreenRect> textAreas;           // by template order: where the control's text is drawn
  std::map<int, std::vector<std::string>> items;  // the lists' entries
  int focus = -1;                                 // template order of the focused control
  int pointerX = -1, pointerY = -1;               // the pointer's last place as the program saw it
  std::string box;                                // a shown message box's text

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
    } else if (kind == "drawn") {
      int id = 0;
      words >> id >> report.drawnWidths[id];
    } else if (kind == "list") {
      int id = 0;
      words >> id >> report.lists[id];
    } else if (kind == "check") {
      int id = 0;
      words >> id >> report.checks[id];
    } else if (kind == "textarea") {
      int order = 0;
      ScreenRect rect;
      words >> order >> rect.x >> rect.y >> rect.width >> rect.height;
      report.textAreas[order] = rect;
    } else if (kind == "item") {
      int id = 0;
      words >> id;
      std::string text;
      std::getline(words >> std::ws, text);
      report.items[id].push_back(text);
    } else if (kind == "view") {
      words >> report.view.x >> report.view.y >> report.view.width >> report.view.height;
    } else if (kind == "zoom") {
      words >> report.zoom;
    } else if (kind == "written") {
      std::getline(words >> std::ws, report.written);
    } else if (kind == "box") {
      std::getline(words >> std::ws, report.box);
    } else if (kind == "pointer") {
      words >> report.pointerX >> report.pointerY;
    } else if (kind == "focus") {
      words >> report.focus;
    } else if (kind == "picture") {
      words >> report.picture.x >> report.picture.y >> report.picture.width >> report.picture.height >>
          report.pictureScale;
    } else if (kind == "end") {
      report.complete = true;
    }
  }
  return report;
}

// Where a top-level window is on the screen: its client area (xwininfo) and
// its frame, the client area grown by the frame its window manager says it
// drew (_NET_FRAME_EXTENTS); without a window manager both are the window.
// Widths are 0 when the window is not known.
struct WindowPlacement {
  ScreenRect client;
  ScreenRect frame;
};

inline WindowPlacement PlacementOf(const XServer& server, const std::string& window) {
  ScreenRect client;
  const std::string info = server.AllOutput("xwininfo -id " + window);
  const auto number = [&info](const char* label) {
    const std::size_t at = info.find(label);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(label));
  };
  client.x = number("Absolute upper-left X:");
  client.y = number("Absolute upper-left Y:");
  client.width = number("Width:");
  client.height = number("Height:");
  if (client.width <= 0 || client.height <= 0) return WindowPlacement{};
  const std::string extents = server.Output("xprop -id " + window + " _NET_FRAME_EXTENTS");
  int left = 0, right = 0, top = 0, bottom = 0;
  if (const std::size_t at = extents.find(" = "); at != std::string::npos)
    std::sscanf(extents.c_str() + at, " = %d, %d, %d, %d", &left, &right, &top, &bottom);
  return WindowPlacement{client, ScreenRect{client.x - left, client.y - top, client.width + left + right,
                                            client.height + top + bottom}};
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
