// The Configure dialog on Wayland: weston nested in the test's own X server
// (its X11 back end, which turns the X server's input into a Wayland seat's),
// brelvo a Wayland client of it. The dialog opens, draws its preview, and
// takes keys and clicks where they are aimed, though a Wayland client never
// learns where its window is on the screen.
#include "configure_window_fixture.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "res/resource_ids.h"

namespace {

using display_test::BackgroundRun;
using display_test::ConfigureWindow;
using display_test::ScreenRect;
using display_test::WidgetReport;

constexpr int kOutputWidth = 1200;
constexpr int kOutputHeight = 900;
constexpr const char* kSocket = "brelvo-wayland";

using OnWayland = ConfigureWindow;

TEST_F(OnWayland, TheDialogOpensDrawsAndTakesKeysAndClicks) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, display_test::Detail);
  // Weston's socket in a runtime folder of the test's own.
  const std::string runtime = directory.file("runtime");
  std::filesystem::create_directories(runtime);
  ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
  std::filesystem::create_directories(directory.file("weston"));
  BackgroundRun weston({"/usr/bin/weston", "--backend=x11-backend.so", "--use-pixman", "--idle-time=0",
                        std::string("--socket=") + kSocket, "--width=" + std::to_string(kOutputWidth),
                        "--height=" + std::to_string(kOutputHeight)},
                       directory.file("weston"),
                       {{"DISPLAY", server.name()}, {"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", ""}});
  for (int i = 0; i < 400 && weston.running() && !std::filesystem::exists(runtime + "/" + kSocket); ++i)
    display_test::Pause(50);
  ASSERT_TRUE(std::filesystem::exists(runtime + "/" + kSocket))
      << "weston did not start (scripts/install-deps installs it): " << weston.err();

  extraEnvironment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", kSocket}, {"XDG_RUNTIME_DIR", runtime},
                      {"GDK_BACKEND", "wayland"}};
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  const WidgetReport opened = AwaitDialog(run, nullptr);
  ASSERT_TRUE(opened.complete) << "the dialog did not open on Wayland: " << run.err();

  // Weston's X11 back end moves its pointer by the X pointer's steps: a
  // step far up and left pins it to the output's corner, after which both
  // agree. Weston places the window anywhere on its output, but a window of
  // the dialog's size covers the output's centre wherever it is: the pointer
  // there tells where the window is.
  const int centreX = kOutputWidth / 2;
  const int centreY = kOutputHeight / 2;
  server.MoveTo(kOutputWidth - 1, kOutputHeight - 1);
  server.MoveTo(0, 0);
  server.MoveTo(centreX - 5, centreY);
  server.MoveTo(centreX, centreY);
  const WidgetReport pointed = display_test::AwaitWidgetReport(reportPath(), run, [](const WidgetReport& r) {
    return r.pointerX >= 0;
  });
  ASSERT_TRUE(pointed.complete) << "the dialog saw no pointer: " << run.err();
  const int offsetX = centreX - pointed.pointerX;
  const int offsetY = centreY - pointed.pointerY;

  // Drawn: the pane shows the picture, not a flat colour.
  const ScreenRect pane = *pointed.control(IDC_PREVIEW_PANE);
  GdkPixbuf* shot = server.Screenshot(directory.file("screen.png"));
  ASSERT_NE(shot, nullptr);
  int colours = 0;
  const std::uint32_t corner = display_test::PixelAt(shot, offsetX + pane.x + 2, offsetY + pane.y + 2);
  for (int y = 0; y < pane.height; y += 3)
    for (int x = 0; x < pane.width; x += 3)
      if (display_test::PixelAt(shot, offsetX + pane.x + x, offsetY + pane.y + y) != corner) ++colours;
  g_object_unref(shot);
  EXPECT_GT(colours, 20) << "the pane shows no picture";

  // Keys: Tab past Cancel to the sampling group, Down round it to 4:4. A
  // click: Grayscale. Enter accepts.
  server.Key("Tab Tab Down");
  const ScreenRect gray = *pointed.control(IDC_GRAYSCALE);
  server.Click(offsetX + gray.x + 8, offsetY + gray.centreY());
  const WidgetReport clicked = display_test::AwaitWidgetReport(reportPath(), run, [](const WidgetReport& r) {
    const auto grayscale = r.checks.find(IDC_GRAYSCALE);
    return grayscale != r.checks.end() && grayscale->second == 1;
  });
  ASSERT_TRUE(clicked.complete) << "the click on Grayscale missed";
  server.Key("Return");
  ASSERT_EQ(run.Wait(60), 0) << run.err();
  const std::vector<std::uint8_t> settings = ReadWholeFile(directory.file(kSettingsFileName));
  ASSERT_EQ(settings.size(), kSettingsFileSize);
  std::int32_t fields[8];
  std::memcpy(fields, settings.data(), sizeof fields);
  EXPECT_EQ(fields[1], 0) << "sampling: 4:4 by the keyboard";
  EXPECT_EQ(fields[4], 1) << "grayscale: by the click";
  EXPECT_TRUE(directory.has("sheet.png"));
}

}  // namespace
