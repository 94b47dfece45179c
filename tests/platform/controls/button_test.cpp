// Push buttons, radio buttons and check boxes: their own state, groups, clicks
// by mouse and by message, and no click while disabled.
#include <gtest/gtest.h>

#include <vector>

#include "automation.h"
#include "dialog_fixture.h"
#include "win32.h"

namespace {

using namespace dialog_test;

TEST_F(Dialogs, AutomaticButtonsKeepTheirOwnStateAndReport) {
  Run([&](HWND dialog) {
    CheckRadioButton(dialog, 10, 13, 11);
    CheckDlgButton(dialog, 13, BST_CHECKED);
    const std::size_t before = procedure.messages.size();
    EXPECT_TRUE(Commands(before).empty());

    // A click on A checks it, clears B and C of its group, leaves D of the next.
    ASSERT_TRUE(AutomationClick(dialog, 10));
    EXPECT_EQ(AutomationCheckState(dialog, 10), static_cast<int>(BST_CHECKED));
    EXPECT_EQ(AutomationCheckState(dialog, 11), static_cast<int>(BST_UNCHECKED));
    EXPECT_EQ(AutomationCheckState(dialog, 12), static_cast<int>(BST_UNCHECKED));
    EXPECT_EQ(AutomationCheckState(dialog, 13), static_cast<int>(BST_CHECKED));
    EXPECT_EQ(AutomationFocusId(dialog), 10);
    EXPECT_EQ(Commands(before), (std::vector<std::pair<int, int>>{{10, BN_CLICKED}}));
    EXPECT_EQ(procedure.messages.back().lParam, reinterpret_cast<LPARAM>(GetDlgItem(dialog, 10)));

    // BM_CLICK is a click too; a check box toggles.
    SendDlgItemMessageA(dialog, 12, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 12), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_UNCHECKED);
    AutomationClick(dialog, 20);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_CHECKED);
    AutomationClick(dialog, 20);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_UNCHECKED);
    EXPECT_EQ(Commands(before), (std::vector<std::pair<int, int>>{{10, 0}, {12, 0}, {20, 0}, {20, 0}}));

    // A disabled button takes no click, by mouse or by message.
    EnableWindow(GetDlgItem(dialog, 20), FALSE);
    const std::size_t disabled = procedure.messages.size();
    EXPECT_EQ(AutomationClick(dialog, 20), 0);
    SendDlgItemMessageA(dialog, 20, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_UNCHECKED);
    EXPECT_TRUE(Commands(disabled).empty());
    EXPECT_EQ(AutomationIsEnabled(dialog, 20), 0);
    EXPECT_EQ(AutomationIsEnabled(dialog, 999), -1);
  });
}

}  // namespace
