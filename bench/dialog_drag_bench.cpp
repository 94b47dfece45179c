// The Configure dialog keeping up with a hand that drags the quality thumb,
// on a 3000 x 2000 and a 4000 x 3000 photo, each step from 41 to 80:
//   window:   the brelvo program with its dialog in a window on a private Xvfb,
//             the thumb dragged with real X input (XTEST), one step a move,
//             from the move to the dialog showing the new quality (the report
//             the GTK back end writes after drawing);
//   headless: the same program playing the same 40 steps with --ui, less a
//             run that only opens and cancels, per step;
//   library:  the JPEG library alone compressing the same pixels in memory at
//             each of those qualities and decoding the result.
// Then a fast drag of 40 moves back, released at once: how long the dialog
// takes to settle after the release, and how many compressions it still
// makes then (its TEMP.jpg written again). Prints the ratios window/headless
// and headless/library, and the settle figures.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "photo_file.h"
#include "ratio_reporter.h"

#include "display/x_session.h"
#include "res/resource_ids.h"
#include "settings/settings_fields.h"
#include "support/scratch_directory.h"

// After the platform-free headers: the library's own.
#include "filter_jpeg.h"

namespace {

using Clock = std::chrono::steady_clock;
using display_test::BackgroundRun;
using display_test::WidgetReport;
using display_test::XServer;

constexpr int kFirstQuality = 41;
constexpr int kSteps = 40;

struct Case {
  const char* name;
  int width;
  int height;
  ScratchDirectory directory;  // the program's copy, the picture, its settings and TEMP.jpg
  std::vector<std::uint8_t> rgb;  // red, green, blue rows, top first
  bool ready = false;
};

Case cases[] = {{"3000x2000", 3000, 2000, {}, {}}, {"4000x3000", 4000, 3000, {}, {}}};

std::string programDirectory;
XServer* server = nullptr;

// The settings file the runs start from: quality 40, the other options the
// defaults (4:2:0, version 10-L).
bool WriteSettings(const std::string& path) {
  std::vector<std::uint8_t> bytes(kSettingsFileSize, 0);
  for (const SettingsField& field : kSettingsFields) {
    const bool quality = std::string_view(field.name) == "quality";
    SetSettingsFieldValue(bytes.data(), field, quality ? kFirstQuality - 1 : field.byDefault);
  }
  return WriteWholeFile(path, bytes);
}

bool PrepareCase(Case& c) {
  if (c.ready) return true;
  if (!c.directory.ok()) return false;
  c.rgb = Photo(c.width, c.height);
  std::error_code error;
  std::filesystem::copy_file(programDirectory + "/libbrelvo.so", c.directory.file("libbrelvo.so"), error);
  c.ready = !error && WriteBmp(c.directory.file("picture.bmp"), c.rgb, c.width, c.height);
  return c.ready;
}

std::vector<std::string> Brelvo(const Case& c, const std::vector<std::string>& more) {
  std::vector<std::string> argv{programDirectory + "/brelvo", "picture.bmp", "-o", "sheet.png", "-q", "--filter",
                                c.directory.file("libbrelvo.so")};
  argv.insert(argv.end(), more.begin(), more.end());
  return argv;
}

std::string ShownQuality(const WidgetReport& report) {
  const auto found = report.texts.find(IDC_QUALITY_EDIT);
  return found != report.texts.end() ? found->second : std::string();
}

// Real input on the private display.
class Hand {
 public:
  Hand() : display_(XOpenDisplay(server->name().c_str())) {}
  ~Hand() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Hand(const Hand&) = delete;
  Hand& operator=(const Hand&) = delete;
  bool ok() const { return display_ != nullptr; }
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
  }
  void Button(bool down) {
    XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
    XFlush(display_);
  }
  void Escape() {
    const KeyCode code = XKeysymToKeycode(display_, XK_Escape);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
  }

 private:
  Display* display_;
};

// Waits until the report shows the quality wanted; false after seconds. The
// report comes whole by a rename into its directory: that wakes the wait.
bool AwaitQuality(const std::string& path, BackgroundRun& run, const std::string& wanted, double seconds) {
  const int watch = inotify_init1(IN_NONBLOCK);
  if (watch >= 0) inotify_add_watch(watch, std::filesystem::path(path).parent_path().c_str(), IN_MOVED_TO);
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  bool shown = false;
  while (!shown && Clock::now() < end && run.running()) {
    const WidgetReport report = display_test::ReadWidgetReport(path);
    shown = report.complete && ShownQuality(report) == wanted;
    if (shown || watch < 0) {
      if (!shown) usleep(1000);
      continue;
    }
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 50) > 0) {
      alignas(inotify_event) char buffer[4096];
      while (read(watch, buffer, sizeof buffer) > 0) {
      }
    }
  }
  if (watch >= 0) close(watch);
  return shown;
}

// Counts the compressions the dialog makes: each writes TEMP.jpg whole.
class JpegWrites {
 public:
  explicit JpegWrites(const std::string& directory) : fd_(inotify_init1(IN_NONBLOCK)) {
    if (fd_ >= 0) inotify_add_watch(fd_, directory.c_str(), IN_CLOSE_WRITE);
  }
  ~JpegWrites() {
    if (fd_ >= 0) close(fd_);
  }
  JpegWrites(const JpegWrites&) = delete;
  JpegWrites& operator=(const JpegWrites&) = delete;
  // The writes since the last call.
  int Take() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    ssize_t got = 0;
    while (fd_ >= 0 && (got = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && std::strcmp(event->name, "TEMP.jpg") == 0) ++count;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return count;
  }

 private:
  int fd_;
};

void WindowDrag(benchmark::State& state, Case* c) {
  if (!PrepareCase(*c) || !WriteSettings(c->directory.file(kSettingsFileName))) {
    state.SkipWithError("cannot prepare the picture");
    return;
  }
  const std::string reportPath = c->directory.file("report.txt");
  std::filesystem::remove(reportPath);
  BackgroundRun run(Brelvo(*c, {}), c->directory.path(),
                    {{"DISPLAY", server->name()}, {"WAYLAND_DISPLAY", ""}, {"DBUS_SESSION_BUS_ADDRESS", ""},
                     {"NO_AT_BRIDGE", "1"}, {"GSETTINGS_BACKEND", "memory"}, {"BRELVO_WIDGET_REPORT", reportPath}});
  const WidgetReport opened = display_test::AwaitWidgetReport(reportPath, run, [](const WidgetReport& r) {
    return r.bars.count(IDC_QUALITY_BAR) == 1 && r.control(IDC_QUALITY_BAR) != nullptr;
  });
  Hand hand;
  if (!opened.complete || !hand.ok()) {
    state.SkipWithError(("the dialog did not open: " + run.err()).c_str());
    return;
  }
  const display_test::ScreenRect bar = *opened.control(IDC_QUALITY_BAR);
  const display_test::BarGeometry thumb = opened.bars.at(IDC_QUALITY_BAR);
  const double travel = thumb.troughLength - (thumb.sliderEnd - thumb.sliderStart);
  const int grab = (thumb.sliderStart + thumb.sliderEnd) / 2 - thumb.sliderStart;
  // Where the pointer puts the thumb's start at quality q.
  const auto pointerAt = [&](int quality) {
    return bar.x + thumb.troughStart + grab + static_cast<int>(quality * travel / 100.0 + 0.5);
  };
  const int y = bar.centreY();
  hand.MoveTo(pointerAt(kFirstQuality - 1), y);
  usleep(100000);
  hand.Button(true);
  usleep(100000);

  int quality = kFirstQuality;
  bool followed = true;
  JpegWrites stepWrites(c->directory.path());
  // Each step from the move to the dialog showing it, one after another.
  for (auto _ : state) {
    hand.MoveTo(pointerAt(quality), y);
    if (!AwaitQuality(reportPath, run, std::to_string(quality), 10)) {
      followed = false;
      break;
    }
    quality = quality < kFirstQuality + kSteps - 1 ? quality + 1 : kFirstQuality;
  }
  if (!followed) state.SkipWithError("the dialog did not show the quality the thumb was dragged to");
  state.counters["jpegs_per_step"] = static_cast<double>(stepWrites.Take()) / static_cast<double>(state.iterations());

  // A fast drag back over the same 40 steps, let go at once.
  if (followed) {
    JpegWrites writes(c->directory.path());
    const int from = std::atoi(ShownQuality(display_test::ReadWidgetReport(reportPath)).c_str());
    for (int step = 1; step <= kSteps; ++step) {
      hand.MoveTo(pointerAt(from - step), y);
      usleep(3000);
    }
    writes.Take();
    hand.Button(false);
    const Clock::time_point released = Clock::now();
    const std::string last = std::to_string(from - kSteps);
    const bool settled = AwaitQuality(reportPath, run, last, 30);
    const double settleMs = std::chrono::duration<double, std::milli>(Clock::now() - released).count();
    // Anything still queued comes out within a moment.
    usleep(500000);
    const int after = writes.Take();
    if (!settled) state.SkipWithError("the dialog did not settle on the quality it was let go at");
    state.counters["settle_ms"] = settleMs;
    state.counters["steps_after_release"] = after;
  } else {
    hand.Button(false);
  }
  usleep(100000);
  hand.MoveTo(bar.centreX(), y);
  hand.Escape();
  if (run.Wait(30) != 1) state.SkipWithError("the dialog did not cancel");
}

std::string StepScript() {
  std::string script;
  for (int q = kFirstQuality; q < kFirstQuality + kSteps; ++q) script += "quality=" + std::to_string(q) + " ";
  return script + "cancel";
}

// One run of the headless program: the 40 steps, or none.
void HeadlessRun(benchmark::State& state, Case* c, bool steps) {
  if (!PrepareCase(*c)) {
    state.SkipWithError("cannot prepare the picture");
    return;
  }
  for (auto _ : state) {
    if (!WriteSettings(c->directory.file(kSettingsFileName))) {
      state.SkipWithError("cannot write the settings");
      break;
    }
    BackgroundRun run(Brelvo(*c, {"--ui", steps ? StepScript() : std::string("cancel")}), c->directory.path(),
                      {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    if (run.Wait(120) != 1) {
      state.SkipWithError(("the headless run did not cancel: " + run.err()).c_str());
      break;
    }
  }
}

void LibraryStep(benchmark::State& state, Case* c) {
  if (!PrepareCase(*c)) {
    state.SkipWithError("cannot prepare the picture");
    return;
  }
  std::vector<std::uint8_t> decoded(c->rgb.size());
  const std::size_t rowBytes = static_cast<std::size_t>(c->width) * 3;
  int quality = kFirstQuality;
  for (auto _ : state) {
    unsigned char* jpeg = nullptr;
    const unsigned long length = CompressAsTheFilter(c->rgb.data(), c->width, c->height, quality, &jpeg);
    DecodeInMemory(jpeg, length, JCS_EXT_BGR, decoded.data(), rowBytes);
    std::free(jpeg);
    benchmark::DoNotOptimize(decoded[0]);
    quality = quality < kFirstQuality + kSteps - 1 ? quality + 1 : kFirstQuality;
  }
}

}  // namespace

int main(int argc, char** argv) {
  TakeSmokeFlag(argc, argv);
  programDirectory = std::filesystem::absolute(std::filesystem::path(argv[0])).parent_path().string();
  XServer display(1600, 1200);
  RatioReporter reporter;
  if (!display.ok()) {
    reporter.Fail("Xvfb did not start (scripts/install-deps installs it)");
    return reporter.ExitStatus();
  }
  server = &display;
  for (Case& c : cases) {
    const std::string name = std::string("drag_") + c.name;
    AddCase(name + "/window_step", benchmark::kMillisecond, {.iterations = kSteps}, WindowDrag, &c);
    AddCase(name + "/headless_40_steps", benchmark::kMillisecond, {.iterations = 3}, HeadlessRun, &c, true);
    AddCase(name + "/headless_open", benchmark::kMillisecond, {.iterations = 3}, HeadlessRun, &c, false);
    AddCase(name + "/library_step", benchmark::kMillisecond, {.iterations = kSteps}, LibraryStep, &c);
  }
  RunBenchmarks(argc, argv, reporter);
  for (const Case& c : cases) {
    const std::string name = std::string("drag_") + c.name;
    const double* window = reporter.Time(name + "/window_step");
    const double* steps = reporter.Time(name + "/headless_40_steps");
    const double* open = reporter.Time(name + "/headless_open");
    const double* library = reporter.Time(name + "/library_step");
    if (window != nullptr && steps != nullptr && open != nullptr && library != nullptr && !smokeRun) {
      const double headless = (*steps - *open) / kSteps;
      std::printf("%s: window step %.1f ms, headless step %.1f ms, library %.1f ms\n", c.name, *window, headless,
                  *library);
      std::printf("%s: window / headless step: %.3f (target <= 1.2)\n", c.name, *window / headless);
      std::printf("%s: headless step / library: %.3f (target <= 1.3)\n", c.name, headless / *library);
    }
  }
  benchmark::Shutdown();
  return reporter.ExitStatus();
}
