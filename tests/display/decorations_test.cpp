// Clicks land where they are aimed whatever draws the window's title bar: with
// client-side decorations (GTK_CSD=1 under metacity, which is how GTK lays out
// every window on Wayland) the toolkit's own title bar and shadow sit inside
// the top-level window, above and beside the controls.
#include "configure_window_fixture.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "res/resource_ids.h"

namespace {

using display_test::BackgroundRun;
using display_test::ConfigureWindow;
using display_test::ScreenRect;
using display_test::WidgetReport;
using display_test::WindowManager;

using ClientSideDecorations = ConfigureWindow;

TEST_F(ClientSideDecorations, ClicksOnEveryKindOfControlLandWhereTheyAreAimed) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, display_test::Detail);
  const std::string home = directory.file("wm");
  std::filesystem::create_directories(home);
  WindowManager manager(server, "metacity", home);
  ASSERT_TRUE(manager.ok()) << "metacity does not manage the screen: " << manager.why();
  extraEnvironment["GTK_CSD"] = "1";
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  std::string window;
  const WidgetReport opened = AwaitDialog(run, &window);
  ASSERT_TRUE(opened.complete) << run.err();
  display_test::Pause(500);
  // The toolkit draws the title bar itself: the controls start well inside
  // the top-level window.
  const WidgetReport placed = display_test::ReadWidgetReport(reportPath());
  ASSERT_TRUE(placed.complete);
  const ScreenRect ok = *placed.control(IDOK);
  ASSERT_GT(ok.y - placed.client.y, 0);

  // A radio button, a check box, a scroll bar's trough and a push button.
  const ScreenRect twice = *placed.control(IDC_RATIO_2X);
  server.Click(twice.x + 8, twice.centreY());
  const ScreenRect gray = *placed.control(IDC_GRAYSCALE);
  server.Click(gray.x + 8, gray.centreY());
  const display_test::BarGeometry bar = placed.bars.at(IDC_QUALITY_BAR);
  const ScreenRect quality = *placed.control(IDC_QUALITY_BAR);
  server.Click(quality.x + bar.troughStart + bar.troughLength - 3, quality.centreY());
  const WidgetReport clicked = display_test::AwaitWidgetReport(reportPath(), run, [](const WidgetReport& r) {
    const auto ratio = r.checks.find(IDC_RATIO_2X);
    const auto grayscale = r.checks.find(IDC_GRAYSCALE);
    const auto value = r.texts.find(IDC_QUALITY_EDIT);
    return ratio != r.checks.end() && ratio->second == 1 && grayscale != r.checks.end() && grayscale->second == 1 &&
           value != r.texts.end() && value->second == "85";
  });
  const WidgetReport now = display_test::ReadWidgetReport(reportPath());
  ASSERT_TRUE(clicked.complete) << "the clicks missed: 2x " << now.checks.at(IDC_RATIO_2X) << ", Grayscale "
                                << now.checks.at(IDC_GRAYSCALE) << ", quality " << now.texts.at(IDC_QUALITY_EDIT);
  server.Click(ok.centreX(), ok.centreY());
  ASSERT_EQ(run.Wait(60), 0) << run.err();
  const std::vector<std::uint8_t> settings = ReadWholeFile(directory.file(kSettingsFileName));
  ASSERT_EQ(settings.size(), kSettingsFileSize);
  std::int32_t fields[8];
  std::memcpy(fields, settings.data(), sizeof fields);
  EXPECT_EQ(fields[0], 85) << "quality";
  EXPECT_EQ(fields[4], 1) << "grayscale";
  EXPECT_TRUE(directory.has("sheet.png"));
}

}  // namespace
