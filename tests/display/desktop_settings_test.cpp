// The user's desktop settings reach the dialog: the font size they chose
// (gtk-font-name) sizes the dialog font and with it the dialog's units, as a
// larger font does on the original system; a dark theme's background is the
// preview pane's too, not a light square in a dark window.
#include "configure_window_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "res/resource_ids.h"

namespace {

using display_test::BackgroundRun;
using display_test::ConfigureWindow;
using display_test::ScreenRect;
using display_test::WidgetReport;

using DesktopSettings = ConfigureWindow;

TEST_F(DesktopSettings, TheUsersFontSizeSizesTheDialog) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, display_test::Detail);
  const std::string config = directory.file("config");
  std::filesystem::create_directories(config + "/gtk-3.0");
  std::ofstream(config + "/gtk-3.0/settings.ini") << "[Settings]\ngtk-font-name=DejaVu Sans 15\n";
  extraEnvironment["XDG_CONFIG_HOME"] = config;
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  std::string window;
  const WidgetReport report = AwaitDialog(run, &window);
  ASSERT_TRUE(report.complete) << run.err();
  // The template's 10 points at the user's 15 of GTK's 10: 15 points.
  const DialogTemplate& layout = configureDialogTemplate;
  const auto [baseX, baseY] = display_test::MeasuredBaseUnits(layout.fontName, layout.pointSize * 15 / 10);
  EXPECT_EQ(report.client.width, display_test::Scale(layout.cx, baseX, 4));
  EXPECT_EQ(report.client.height, display_test::Scale(layout.cy, baseY, 8));
  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Escape");
  EXPECT_EQ(run.Wait(30), 1) << run.err();
}

TEST_F(DesktopSettings, ThePaneTakesTheThemesBackground) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, display_test::Detail);
  extraEnvironment["GTK_THEME"] = "Adwaita:dark";
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  std::string window;
  const WidgetReport report = AwaitDialog(run, &window);
  ASSERT_TRUE(report.complete) << run.err();
  display_test::Pause(300);
  GdkPixbuf* shot = server.Screenshot(directory.file("dark.png"));
  ASSERT_NE(shot, nullptr);
  const ScreenRect& client = report.client;
  const std::uint32_t face = display_test::PixelAt(shot, client.x + 2, client.y + client.height - 2);
  // The small picture sits in the pane's middle: its corners are background.
  const ScreenRect pane = *report.control(IDC_PREVIEW_PANE);
  const std::uint32_t corner = display_test::PixelAt(shot, pane.x + 3, pane.y + 3);
  g_object_unref(shot);
  EXPECT_LT(((face >> 16) & 0xFF) + ((face >> 8) & 0xFF) + (face & 0xFF), 3u * 128) << "the dark theme did not apply";
  EXPECT_EQ(corner, face) << std::hex << "pane " << corner << ", dialog " << face;
  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Escape");
  EXPECT_EQ(run.Wait(30), 1) << run.err();
}

}  // namespace
