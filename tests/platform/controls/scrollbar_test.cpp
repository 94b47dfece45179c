// Scroll bars: actions only notify the dialog, and a bar keeps its position
// inside its range.
#include <gtest/gtest.h>

#include "automation.h"
#include "dialog_fixture.h"
#include "win32.h"

namespace {

using namespace dialog_test;

TEST_F(Dialogs, ScrollActionsOnlyNotifyAndBarsClampTheirPosition) {
  Run([&](HWND dialog) {
    const HWND horizontal = GetDlgItem(dialog, 40);
    const HWND vertical = GetDlgItem(dialog, 41);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 20, 0, 5, 0};
    EXPECT_EQ(SetScrollInfo(horizontal, SB_CTL, &info, TRUE), 5);

    const std::size_t before = procedure.messages.size();
    ASSERT_TRUE(AutomationScroll(dialog, 40, SB_LINERIGHT, 0));
    ASSERT_TRUE(AutomationScroll(dialog, 41, SB_THUMBTRACK, 300));
    ASSERT_TRUE(AutomationScroll(dialog, 40, SB_THUMBPOSITION, 300));
    ASSERT_EQ(procedure.messages.size(), before + 3);
    const Message& line = procedure.messages[before];
    EXPECT_EQ(line.message, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(line.wParam, MAKEWPARAM(SB_LINERIGHT, 0));
    EXPECT_EQ(line.lParam, reinterpret_cast<LPARAM>(horizontal));
    const Message& track = procedure.messages[before + 1];
    EXPECT_EQ(track.message, static_cast<UINT>(WM_VSCROLL));
    // A new bar has the range 0 to 100; a thumb cannot leave the range.
    EXPECT_EQ(track.wParam, MAKEWPARAM(SB_THUMBTRACK, 100));
    EXPECT_EQ(track.lParam, reinterpret_cast<LPARAM>(vertical));
    EXPECT_EQ(procedure.messages[before + 2].wParam, MAKEWPARAM(SB_THUMBPOSITION, 20));

    AutomationScrollBar state{};
    ASSERT_TRUE(AutomationScrollState(dialog, 40, &state));
    EXPECT_EQ(state.position, 5);  // the bar did not move by itself

    struct Case {
      UINT mask;
      int minimum, maximum, position;
      int expected;
    };
    const Case cases[] = {
        {SIF_POS, 0, 0, 25, 20},          // beyond the maximum
        {SIF_RANGE, 0, 3, 0, 3},          // a narrower range pulls the position in
        {SIF_POS, 0, 0, -3, 0},           // below the minimum
        {SIF_RANGE | SIF_POS, 0, 0, 9, 0},  // an empty range holds only 0
    };
    for (const Case& c : cases) {
      SCROLLINFO change{sizeof(SCROLLINFO), c.mask, c.minimum, c.maximum, 0, c.position, 0};
      EXPECT_EQ(SetScrollInfo(horizontal, SB_CTL, &change, TRUE), c.expected);
    }
    SCROLLINFO read{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, -1, -1, 0, -1, 0};
    ASSERT_TRUE(GetScrollInfo(horizontal, SB_CTL, &read));
    EXPECT_EQ(read.nMax, 0);
    EXPECT_EQ(read.nPos, 0);
    EXPECT_EQ(SetScrollInfo(GetDlgItem(dialog, 1), SB_CTL, &info, TRUE), 0);  // not a bar

    EnableWindow(horizontal, FALSE);
    EXPECT_EQ(AutomationScroll(dialog, 40, SB_LINERIGHT, 0), 0);
  });
}

}  // namespace
