// Static controls: mouse input passes through them to the dialog, and the
// owner-drawn one draws into its surface when enabled or disabled.
#include <gtest/gtest.h>

#include "automation.h"
#include "dialog_fixture.h"
#include "win32.h"

namespace {

using namespace dialog_test;

TEST_F(Dialogs, MouseInputPassesThroughStaticsAndFollowsTheCapture) {
  Run([&](HWND dialog) {
    POINT pane{}, ok{};
    AutomationControlCentre(dialog, 60, &pane);
    AutomationControlCentre(dialog, 1, &ok);
    RECT group{};
    GetWindowRect(GetDlgItem(dialog, -1), &group);  // the group box, see-through
    const POINT label{group.left + 2, group.top + 2};

    // Over the owner-drawn static the dialog hears the move, in client pixels.
    std::size_t before = procedure.messages.size();
    ASSERT_TRUE(AutomationMoveMouse(pane));
    ASSERT_TRUE(Saw(WM_MOUSEMOVE, before));
    POINT client = pane;
    ScreenToClient(dialog, &client);
    EXPECT_EQ(procedure.messages.back().message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(procedure.messages.back().lParam, MAKELPARAM(client.x, client.y));
    before = procedure.messages.size();
    AutomationMoveMouse(label);
    EXPECT_TRUE(Saw(WM_MOUSEMOVE, before));

    // Over a button the button hears it, not the dialog.
    before = procedure.messages.size();
    AutomationMoveMouse(ok);
    EXPECT_FALSE(Saw(WM_MOUSEMOVE, before));

    // With the capture, the dialog hears moves and presses from anywhere.
    SetCapture(dialog);
    before = procedure.messages.size();
    AutomationMoveMouse(ok);
    AutomationPressButton(AutomationButton::left);
    AutomationReleaseButton(AutomationButton::left);
    EXPECT_TRUE(Saw(WM_MOUSEMOVE, before));
    EXPECT_TRUE(Saw(WM_LBUTTONDOWN, before));
    EXPECT_TRUE(Saw(WM_LBUTTONUP, before));
    EXPECT_TRUE(Commands(before).empty());  // OK was not clicked
    EXPECT_TRUE(AutomationHasCapture(dialog));
    ReleaseCapture();

    // The other buttons reach the dialog over a see-through control.
    AutomationMoveMouse(pane);
    before = procedure.messages.size();
    AutomationPressButton(AutomationButton::right);
    AutomationReleaseButton(AutomationButton::right);
    AutomationPressButton(AutomationButton::middle);
    AutomationReleaseButton(AutomationButton::middle);
    for (const UINT message : {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP})
      EXPECT_TRUE(Saw(message, before)) << message;
  });
}

TEST_F(Dialogs, EnableToTheOwnerDrawnStaticDrawsItIntoItsSurface) {
  Run([&](HWND dialog) {
    const HWND pane = GetDlgItem(dialog, 60);
    const std::size_t before = procedure.drawings.size();
    SendMessageA(pane, WM_ENABLE, TRUE, 0);
    ASSERT_EQ(procedure.drawings.size(), before + 1);
    const DRAWITEMSTRUCT& item = procedure.drawings.back();
    EXPECT_EQ(item.CtlType, ODT_STATIC);
    EXPECT_EQ(item.CtlID, 60u);
    EXPECT_EQ(item.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(item.hwndItem, pane);
    EXPECT_NE(item.hDC, nullptr);
    EXPECT_EQ(item.rcItem.left, 0);
    EXPECT_EQ(item.rcItem.top, 0);
    EXPECT_EQ(item.rcItem.right, 18);
    EXPECT_EQ(item.rcItem.bottom, 40);

    AutomationSurface surface{};
    ASSERT_TRUE(AutomationReadSurface(dialog, 60, &surface));
    ASSERT_EQ(surface.width, 18);
    ASSERT_EQ(surface.height, 40);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const std::uint32_t expected = (static_cast<std::uint32_t>(GetRValue(face)) << 16) |
                                   (static_cast<std::uint32_t>(GetGValue(face)) << 8) | GetBValue(face);
    for (int i = 0; i < surface.width * surface.height; ++i) ASSERT_EQ(surface.pixels[i] & 0xFFFFFF, expected) << i;

    // Disabling sends WM_ENABLE as well, and the item says so.
    EnableWindow(pane, FALSE);
    ASSERT_EQ(procedure.drawings.size(), before + 2);
    EXPECT_EQ(procedure.drawings.back().itemState & ODS_DISABLED, ODS_DISABLED);
    EXPECT_EQ(AutomationReadSurface(dialog, 1, &surface), 0);  // OK has no surface
  });
}

}  // namespace
