// The Configure dialog under real window managers from Debian (openbox, which
// draws a close box whatever a window asks, and metacity, which honours the
// request for none), each started and stopped by the test: the whole window
// centred with its frame, a window moved by its title bar still takes clicks
// where they land, and the close box and Alt+F4 cancel as Esc does.
#include "configure_window_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "res/resource_ids.h"

namespace {

using display_test::BackgroundRun;
using display_test::ConfigureWindow;
using display_test::PlacementOf;
using display_test::WindowPlacement;
using display_test::ScreenRect;
using display_test::WidgetReport;
using display_test::WindowManager;

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1200;

class WindowManagerRun : public ConfigureWindow {
 protected:
  WindowManagerRun() : ConfigureWindow(kScreenWidth, kScreenHeight) {}

  // Starts the window manager; the test fails when it cannot run. The runs
  // are on a small picture.
  void Manage(const char* program) {
    host_test::SavePicture(directory.file("picture.png"), 40, 30, display_test::Detail);
    const std::string home = directory.file("wm");
    std::filesystem::create_directories(home);
    manager = std::make_unique<WindowManager>(server, program, home);
    ASSERT_TRUE(manager->ok()) << program << " does not manage the screen: " << manager->why()
                               << " (scripts/install-deps installs it)";
  }

  // Waits for the dialog; its report and X window.
  WidgetReport Open(BackgroundRun& run, std::string* window) {
    WidgetReport report = AwaitDialog(run, window);
    display_test::Pause(300);
    return report;
  }

  // Cancelled: exit status 1, the temporary JPEG gone, nothing saved or written.
  void ExpectCancelled(BackgroundRun& run, const std::string& how) {
    EXPECT_EQ(run.Wait(30), 1) << how << ": " << run.err();
    EXPECT_NE(run.err().find("cancelled"), std::string::npos) << how << ": " << run.err();
    EXPECT_FALSE(directory.has("TEMP.jpg")) << how;
    EXPECT_FALSE(directory.has("sheet.png")) << how;
    EXPECT_FALSE(directory.has(kSettingsFileName)) << how;
  }

  std::unique_ptr<WindowManager> manager;
};

class UnderEachWindowManager : public WindowManagerRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnderEachWindowManager, TheWholeWindowIsCentredAndAMovedWindowTakesClicksWhereTheyLand) {
  ASSERT_NO_FATAL_FAILURE(Manage(GetParam()));
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  std::string window;
  const WidgetReport opened = Open(run, &window);
  ASSERT_TRUE(opened.complete) << run.err();
  ASSERT_FALSE(window.empty());

  // The frame the window manager drew, title bar and all, is what is centred
  // (to the pixel the halving leaves).
  const WindowPlacement place = PlacementOf(server, window);
  const ScreenRect& frame = place.frame;
  ASSERT_GT(frame.width, 0);
  EXPECT_GT(place.client.y, frame.y) << GetParam() << " drew no title bar";
  EXPECT_LE(std::abs(2 * frame.x + frame.width - kScreenWidth), 2) << "frame at x " << frame.x << ", " << frame.width << " wide";
  EXPECT_LE(std::abs(2 * frame.y + frame.height - kScreenHeight), 2)
      << "frame at y " << frame.y << ", " << frame.height << " high";

  // Drag the title bar 200 pixels left and 150 up.
  const int grabX = frame.x + frame.width / 3;
  const int grabY = (frame.y + place.client.y) / 2;
  server.MoveTo(grabX, grabY);
  server.Press();
  server.MoveTo(grabX - 100, grabY - 75);
  server.MoveTo(grabX - 200, grabY - 150);
  server.Release();
  const WindowPlacement moved = PlacementOf(server, window);
  ASSERT_EQ(moved.client.x, place.client.x - 200) << GetParam() << " did not move the window";
  ASSERT_EQ(moved.client.y, place.client.y - 150) << GetParam() << " did not move the window";

  // "2x" where it is now takes the click. (The report may have been written
  // before the window came to the centre: only the offsets inside it count.)
  const ScreenRect twice = *opened.control(IDC_RATIO_2X);
  server.Click(moved.client.x + twice.x - opened.client.x + 8, moved.client.y + twice.centreY() - opened.client.y);
  const WidgetReport clicked = display_test::AwaitWidgetReport(reportPath(), run, [](const WidgetReport& r) {
    const auto check = r.checks.find(IDC_RATIO_2X);
    return check != r.checks.end() && check->second == 1;
  });
  ASSERT_TRUE(clicked.complete) << "the click on 2x in the moved window did not reach it";
  EXPECT_EQ(clicked.client.x, moved.client.x);
  EXPECT_EQ(clicked.client.y, moved.client.y);

  server.Key("Escape");
  ExpectCancelled(run, "Esc");
}

INSTANTIATE_TEST_SUITE_P(DebianWindowManagers, UnderEachWindowManager, ::testing::Values("openbox", "metacity"));

using UnderOpenbox = WindowManagerRun;

// openbox draws the close box although the window asks for none.
TEST_F(UnderOpenbox, TheCloseBoxAndAltF4CancelAsEscDoes) {
  ASSERT_NO_FATAL_FAILURE(Manage("openbox"));
  const char* const gestures[] = {"the close box", "Alt+F4"};
  for (const std::string gesture : gestures) {
    BackgroundRun run = Start({"picture.png", "-o", "sheet.png"});
    std::string window;
    const WidgetReport opened = Open(run, &window);
    ASSERT_TRUE(opened.complete) << run.err();
    ASSERT_TRUE(directory.has("TEMP.jpg"));
    if (gesture == "Alt+F4") {
      server.Key("alt+F4");
    } else {
      // The default theme's title bar ends with the close button, a square
      // as high as the title bar.
      const WindowPlacement place = PlacementOf(server, window);
      const int title = place.client.y - place.frame.y;
      server.Click(place.frame.x + place.frame.width - 1 - title / 2, place.frame.y + title / 2);
    }
    ExpectCancelled(run, gesture);
  }
}

using UnderMetacity = WindowManagerRun;

// metacity honours the request: it offers no way to close the window.
TEST_F(UnderMetacity, NoCloseBoxIsOffered) {
  ASSERT_NO_FATAL_FAILURE(Manage("metacity"));
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png"});
  std::string window;
  const WidgetReport opened = Open(run, &window);
  ASSERT_TRUE(opened.complete) << run.err();
  const std::string actions = server.Output("xprop -id " + window + " _NET_WM_ALLOWED_ACTIONS");
  EXPECT_NE(actions.find("_NET_WM_ACTION_MOVE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
  server.Key("Escape");
  ExpectCancelled(run, "Esc");
}

}  // namespace
