// A step that takes a while shows the busy pointer: a quality step of a 4000 x
// 3000 picture of noise takes well over a tenth of a second, and while it runs the
// pointer over the dialog changes; when it is done the pointer is as before.
#include "configure_window_fixture.h"

#include <string>

#include "res/resource_ids.h"
#include "x_cursor.h"

namespace {

using display_test::BackgroundRun;
using display_test::ConfigureWindow;
using display_test::PointerShape;
using display_test::WidgetReport;


bool SameShape(const PointerShape& a, const PointerShape& b) {
  return a.width == b.width && a.height == b.height && a.hotX == b.hotX && a.hotY == b.hotY && a.argb == b.argb;
}

using BusyPointer = ConfigureWindow;

TEST_F(BusyPointer, ALongStepShowsTheBusyPointerUntilItIsDone) {
  host_test::SavePicture(directory.file("picture.png"), 4000, 3000, display_test::Noise);
  BackgroundRun run = Start({"picture.png", "-o", "sheet.png", "-q"});
  std::string window;
  const WidgetReport opened = AwaitDialog(run, &window);
  ASSERT_TRUE(opened.complete) << run.err();
  const std::string quality = opened.texts.at(IDC_QUALITY_EDIT);
  const display_test::ScreenRect bar = *opened.control(IDC_QUALITY_BAR);
  const display_test::BarGeometry geometry = opened.bars.at(IDC_QUALITY_BAR);
  const int x = bar.x + geometry.troughStart + 3;
  server.MoveTo(x, bar.centreY());
  PointerShape before;
  ASSERT_EQ(display_test::ReadPointerShape(server.name(), &before), 1);

  // A click in the trough left of the thumb: a page step, and a new JPEG. The
  // pointer is watched from the moment it is given.
  server.Run("xdotool click 1 &");
  bool busy = false;
  int polls = 0;
  std::string last;
  for (int i = 0; i < 2000 && run.running(); ++i) {
    PointerShape now;
    if (display_test::ReadPointerShape(server.name(), &now) == 1 && !SameShape(now, before)) busy = true;
    const WidgetReport report = display_test::ReadWidgetReport(reportPath());
    const auto shown = report.texts.find(IDC_QUALITY_EDIT);
    ++polls;
    if (report.complete && shown != report.texts.end()) last = shown->second;
    if (report.complete && shown != report.texts.end() && shown->second != quality) break;
    display_test::Pause(5);
  }
  EXPECT_TRUE(busy) << "the pointer never showed the step was running (" << polls << " looks, quality " << quality
                    << " then " << last << ")";
  // The release runs a step of its own; the pointer comes back after it.
  bool back = false;
  for (int i = 0; i < 400 && !back; ++i) {
    PointerShape after;
    back = display_test::ReadPointerShape(server.name(), &after) == 1 && SameShape(after, before);
    if (!back) display_test::Pause(50);
  }
  EXPECT_TRUE(back) << "the pointer stayed busy after the step";
  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Escape");
  EXPECT_EQ(run.Wait(60), 1) << run.err();
}

}  // namespace
