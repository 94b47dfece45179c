// The sheet window on a small laptop screen (1366 x 768) with the largest
// sheet there is, 16 symbols of version 40-L: every module two whole screen
// pixels or more, the rest scrolled to; screenshots of the window as it opens
// and as the keys scroll it read back with brelvo-read to the very JPEG of the
// sheet. Ctrl with +, 0 and the wheel zooms; Ctrl+S saves a copy.
#include "configure_window_fixture.h"
#include "support/sheet_reader.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using display_test::BackgroundRun;
using display_test::ScreenRect;
using display_test::WidgetReport;

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
constexpr int kCellModules = 177 + 8;  // a version 40 symbol and its quiet zone
constexpr host_test::SymbolKind kVersion40L{40, 2956};


class SheetWindow : public display_test::ConfigureWindow {
 protected:
  SheetWindow() : ConfigureWindow(kScreenWidth, kScreenHeight) {}

  // The symbols a headless run at this quality makes at version 40-L, or more
  // than 16 when it refuses.
  int SymbolsAt(int quality) {
    const std::int32_t settings[8] = {quality, 2, 0, 0, 0, 39, 0, 0};
    display_test::WriteSettings(directory.file(kSettingsFileName), settings);
    const host_test::ProgramRun run =
        host_test::RunBrelvo({"picture.png", "-o", "probe.png", "--accept", "--filter", library}, directory);
    std::filesystem::remove(directory.file("probe.png"));
    if (run.status != 0) return 17;
    const std::size_t at = run.err.find(": ");
    return at == std::string::npos ? 0 : std::atoi(run.err.c_str() + at + 2);
  }

  // A quality at which the picture takes exactly 16 symbols, found by halving.
  int QualityForSixteen() {
    int low = 1;
    int high = 100;
    while (low <= high) {
      const int middle = (low + high) / 2;
      const int symbols = SymbolsAt(middle);
      if (symbols == 16) return middle;
      if (symbols > 16) high = middle - 1;
      else low = middle + 1;
    }
    return 0;
  }
};

// How far the sheet is scrolled: the view's corner in the picture.
int ScrolledX(const WidgetReport& r) { return r.view.x - r.picture.x; }
int ScrolledY(const WidgetReport& r) { return r.view.y - r.picture.y; }

TEST_F(SheetWindow, EveryModuleTwoPixelsOrMoreAndScreenshotsReadBack) {
  host_test::SavePicture(directory.file("picture.png"), 400, 400, display_test::Noise);
  const int quality = QualityForSixteen();
  ASSERT_GT(quality, 0) << "no quality gives 16 symbols";
  const std::int32_t settings[8] = {quality, 2, 0, 0, 0, 39, 0, 0};
  display_test::WriteSettings(directory.file(kSettingsFileName), settings);
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "--accept", "--show", "-q"});
  WidgetReport report = display_test::AwaitWidgetReport(reportPath(), run, [](const WidgetReport& r) {
    return r.zoom > 0;
  });
  ASSERT_TRUE(report.complete) << run.err();
  const std::string window = server.Output("xdotool search --sync --onlyvisible --name '^sheet.png - Brelvo$'");
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(report.written, directory.file("sheet.png"));

  // Two whole screen pixels a module at least; the window on the screen.
  const int zoom = report.zoom;
  EXPECT_GE(zoom, 2);
  EXPECT_EQ(report.picture.width, 4 * kCellModules * zoom);
  EXPECT_GE(report.view.x, 0);
  EXPECT_GE(report.view.y, 0);
  EXPECT_LE(report.view.x + report.view.width, kScreenWidth);
  EXPECT_LE(report.view.y + report.view.height, kScreenHeight);
  const int cell = kCellModules * zoom;
  ASSERT_GE(report.view.width, cell);
  ASSERT_GE(report.view.height, cell);

  // Scrolled with the keys until every symbol has been whole in view once.
  server.Run("xdotool windowfocus --sync " + window);
  std::vector<std::string> shots;
  int taken = 0;
  const auto shoot = [&]() {
    GdkPixbuf* screen = server.Screenshot(directory.file("screen.png"));
    ASSERT_NE(screen, nullptr);
    GdkPixbuf* part = gdk_pixbuf_new_subpixbuf(screen, report.view.x, report.view.y, report.view.width,
                                               report.view.height);
    const std::string path = directory.file("shot" + std::to_string(taken++) + ".png");
    ASSERT_TRUE(gdk_pixbuf_save(part, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(part);
    g_object_unref(screen);
    shots.push_back(path);
  };
  // Presses key until the scroll reaches at least least; false at the end.
  const auto said = [&]() {
    std::ifstream in(reportPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const auto scrollTo = [&](const char* key, int least, int (*scrolled)(const WidgetReport&)) {
    for (int i = 0; i < 100 && scrolled(report) < least; ++i) {
      const int before = scrolled(report);
      server.Key(key);
      report = display_test::AwaitWidgetReport(reportPath(), run, [&](const WidgetReport& r) {
        return r.zoom > 0 && scrolled(r) != before;
      });
      if (!report.complete) {
        report = display_test::ReadWidgetReport(reportPath());
        return false;
      }
    }
    return true;
  };
  for (int row = 0; row < 4; ++row) {
    ASSERT_TRUE(scrollTo("Down", cell * (row + 1) - report.view.height, ScrolledY)) << "row " << row;
    ASSERT_LE(ScrolledY(report), cell * row) << "a step scrolled past row " << row;
    server.Key("Home");
    report = display_test::AwaitWidgetReport(reportPath(), run, [](const WidgetReport& r) {
      return r.zoom > 0 && ScrolledX(r) == 0;
    });
    ASSERT_TRUE(report.complete);
    for (int column = 0; column < 4; ++column) {
      if (ScrolledX(report) + report.view.width >= cell * (column + 1) && column > 0) continue;
      ASSERT_TRUE(scrollTo("Right", cell * (column + 1) - report.view.width, ScrolledX)) << "column " << column << ": scrolled " << ScrolledX(report) << ", view " << report.view.x << "+" << report.view.width << ", picture " << report.picture.x << "+" << report.picture.width << "\n" << said();
      ASSERT_NO_FATAL_FAILURE(shoot());
    }
  }
  std::string command = BRELVO_READ_PROGRAM;
  for (const std::string& shot : shots) command += " '" + shot + "'";
  command += " -o '" + directory.file("read.jpg") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const host_test::Sheet sheet = host_test::ReadSheet(directory.file("sheet.png"), kVersion40L, 4);
  ASSERT_EQ(sheet.symbols, 16);
  EXPECT_TRUE(ReadWholeFile(directory.file("read.jpg")) == sheet.jpeg) << "the screenshots read back otherwise";

  // Zoom: Ctrl++ one more pixel a module, Ctrl+0 back, Ctrl and the wheel.
  const struct {
    const char* keys;
    int zoom;
  } zooms[] = {{"ctrl+plus", zoom + 1}, {"ctrl+0", zoom}, {"ctrl+minus", zoom - 1}, {"ctrl+0", zoom}};
  for (const auto& step : zooms) {
    server.Key(step.keys);
    const WidgetReport zoomed = display_test::AwaitWidgetReport(reportPath(), run, [&](const WidgetReport& r) {
      return r.zoom == step.zoom;
    });
    ASSERT_TRUE(zoomed.complete) << step.keys;
  }
  server.MoveTo(report.view.centreX(), report.view.centreY());
  server.Run("xdotool keydown ctrl click 4 keyup ctrl");
  EXPECT_TRUE(display_test::AwaitWidgetReport(reportPath(), run, [&](const WidgetReport& r) {
                return r.zoom == zoom + 1;
              }).complete)
      << "Ctrl and the wheel did not zoom";

  server.Key("Escape");
  EXPECT_EQ(run.Wait(30), 0) << run.err();
}

// The line under the sheet: Open Folder (Alt+O) hands the folder to the
// desktop's file manager, here one of the test's own that notes what it was
// given; Ctrl+S saves a copy, pixel for pixel.
TEST_F(SheetWindow, OpenFolderAndSaveACopy) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, display_test::Detail);
  const std::string data = directory.file("data");
  const std::string config = directory.file("config");
  std::filesystem::create_directories(data + "/applications");
  std::filesystem::create_directories(config);
  const std::string opened = directory.file("opened.txt");
  std::ofstream(data + "/applications/test-files.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test Files\nExec=/bin/sh -c 'echo \"$1\" > " << opened
      << "' sh %u\nMimeType=inode/directory;\n";
  std::ofstream(config + "/mimeapps.list") << "[Default Applications]\ninode/directory=test-files.desktop\n";
  // GIO's own MIME tables go when it launches the file manager (gtk_leaks.supp):
  // whole stacks under the sanitizers, so that only those are told apart.
  extraEnvironment = {{"XDG_DATA_HOME", data}, {"XDG_CONFIG_HOME", config}, {"HOME", directory.path()},
                      {"ASAN_OPTIONS", "fast_unwind_on_malloc=0"}};
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "--accept", "--show", "-q"});
  const WidgetReport report = display_test::AwaitWidgetReport(reportPath(), run, [](const WidgetReport& r) {
    return r.zoom > 0;
  });
  ASSERT_TRUE(report.complete) << run.err();
  const std::string window = server.Output("timeout 30 xdotool search --sync --onlyvisible --name '^sheet.png - Brelvo$'");
  ASSERT_FALSE(window.empty());
  server.Run("xdotool windowfocus --sync " + window);

  server.Key("alt+o");
  for (int i = 0; i < 200 && !std::filesystem::exists(opened); ++i) display_test::Pause(50);
  std::ifstream said(opened);
  std::string uri;
  std::getline(said, uri);
  // GIO hands a local folder on as its path.
  if (uri.rfind("file://", 0) == 0) uri.erase(0, 7);
  EXPECT_EQ(uri, directory.path()) << "the file manager was not given the sheet's folder: " << run.err();

  server.Key("ctrl+s");
  const std::string chooser =
      server.Output("timeout 30 xdotool search --sync --onlyvisible --name '^Save a Copy of the Sheet$'");
  ASSERT_FALSE(chooser.empty()) << run.err();
  server.Run("xdotool windowfocus --sync " + chooser);
  display_test::Pause(300);
  server.Key("Return");
  const std::string copy = directory.file("copy of sheet.png");
  for (int i = 0; i < 200 && !std::filesystem::exists(copy); ++i) display_test::Pause(50);
  GdkPixbuf* original = gdk_pixbuf_new_from_file(directory.file("sheet.png").c_str(), nullptr);
  GdkPixbuf* saved = gdk_pixbuf_new_from_file(copy.c_str(), nullptr);
  ASSERT_NE(saved, nullptr) << "no copy was saved: " << run.err();
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(saved), gdk_pixbuf_get_width(original));
  EXPECT_EQ(gdk_pixbuf_get_height(saved), gdk_pixbuf_get_height(original));
  const std::size_t bytes = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(original)) *
                            static_cast<std::size_t>(gdk_pixbuf_get_height(original));
  EXPECT_TRUE(gdk_pixbuf_get_byte_length(saved) == gdk_pixbuf_get_byte_length(original) &&
              std::memcmp(gdk_pixbuf_read_pixels(saved), gdk_pixbuf_read_pixels(original), bytes) == 0)
      << "the copy differs";
  g_object_unref(saved);
  g_object_unref(original);

  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Escape");
  EXPECT_EQ(run.Wait(30), 0) << run.err();
}

}  // namespace
