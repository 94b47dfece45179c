// The drop-down list: entries in the order of adding, picks reported to the
// dialog, and a closed box one line high.
#include <gtest/gtest.h>

#include "automation.h"
#include "dialog_fixture.h"
#include "win32.h"

namespace {

using namespace dialog_test;

TEST_F(Dialogs, TheDropDownListKeepsItsOrderAndReportsPicks) {
  Run([&](HWND dialog) {
    for (const char* text : {"Zeta", "Alpha", "Mid"})
      SendDlgItemMessageA(dialog, 50, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(SendDlgItemMessageA(dialog, 50, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessageA(dialog, 50, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendDlgItemMessageA(dialog, 50, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(AutomationText(dialog, 50), "Alpha");  // unsorted: the order of adding
    EXPECT_EQ(SendDlgItemMessageA(dialog, 50, CB_SETCURSEL, 3, 0), CB_ERR);
    EXPECT_EQ(AutomationListSelection(dialog, 50), -1);
    EXPECT_EQ(AutomationText(dialog, 50), "");

    const std::size_t before = procedure.messages.size();
    ASSERT_TRUE(AutomationPickListEntry(dialog, 50, 2));
    EXPECT_EQ(AutomationListSelection(dialog, 50), 2);
    EXPECT_EQ(AutomationFocusId(dialog), 50);
    const auto commands = Commands(before);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), (std::pair<int, int>{50, CBN_SELCHANGE}));
    EXPECT_EQ(AutomationPickListEntry(dialog, 50, 3), 0);
    EXPECT_EQ(AutomationPickListEntry(dialog, 50, -1), 0);

    // The template's height is the open list's; closed, the box is one line
    // high and the mouse below it reaches the dialog.
    RECT box{};
    GetWindowRect(GetDlgItem(dialog, 50), &box);
    EXPECT_EQ(box.bottom - box.top, 24);
    AutomationMoveMouse(POINT{box.left + 5, box.bottom + 5});
    EXPECT_EQ(procedure.messages.back().message, static_cast<UINT>(WM_MOUSEMOVE));
  });
}

}  // namespace
