// Dialog template 104 as data and as the dialog built from it: the dialog's own
// record and its 35 controls in tab order, each with its id, class, caption,
// styles and rectangle.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "automation.h"
#include "res/resources.h"
#include "win32.h"

namespace {

// Checks the configure dialog against a table written by hand, first as a resource and then as a
// window. Two tests compare the template's own fields and its items by index, so the table's order
// is the tab order. The third opens the dialog with a driver installed; the driver copies
// captions, styles and positions into the global built while the window exists, and the test
// compares them after the modal call returns. Table rectangles are in dialog units and are mapped
// to pixels before they are compared with windows. The id -1 marks labels and group boxes, which
// are not looked up.
struct Control {
  int id;
  const char* className;
  const char* caption;
  DWORD style;  // besides WS_CHILD and WS_VISIBLE
  DWORD exStyle;
  short x, y, cx, cy;
};

// Right alignment here comes from the extended style. Edit field 1024 gets it from ES_RIGHT
// instead and so lists WS_EX_STATICEDGE alone.
constexpr DWORD kRightEdge = WS_EX_STATICEDGE | WS_EX_RIGHT;

// Written out control by control, apart from the template it checks.
const std::array<Control, 35> kControls{{
    {1, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 330, 150, 50, 14},
    {1000, "BUTTON", "4:4-Best Quality", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 16, 21, 73, 10},
    {1001, "BUTTON", "4:2-Balanced", BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 16, 31, 62, 10},
    {1002, "BUTTON", "4:1-Best Compress", BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 16, 41, 74, 10},
    {-1, "BUTTON", "Sampling Factor", BS_GROUPBOX | WS_GROUP, 0, 12, 12, 84, 42},
    {1017, "BUTTON", "Grayscale", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 102, 30, 42, 10},
    {1004, "EDIT", "", ES_NUMBER | ES_READONLY | WS_TABSTOP, kRightEdge, 126, 60, 20, 12},
    {1016, "EDIT", "", ES_NUMBER | ES_READONLY | WS_TABSTOP, kRightEdge, 126, 90, 20, 12},
    {1009, "BUTTON", "Preview", BS_PUSHBUTTON | WS_TABSTOP, 0, 330, 6, 50, 15},
    {1010, "BUTTON", "1x", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 337, 41, 23, 10},
    {1011, "BUTTON", "2x", BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 337, 52, 23, 10},
    {-1, "BUTTON", "Ratio", BS_GROUPBOX | WS_GROUP, 0, 330, 30, 50, 36},
    {2, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 330, 168, 50, 15},
    {1003, "SCROLLBAR", "", SBS_HORZ, 0, 12, 72, 138, 10},
    {-1, "STATIC", "Quality", SS_LEFT | WS_GROUP, 0, 12, 60, 22, 8},
    {1012, "EDIT", "", ES_READONLY | ES_AUTOHSCROLL, kRightEdge, 330, 96, 32, 12},
    {-1, "STATIC", "Byte", SS_LEFT | WS_GROUP, 0, 366, 102, 15, 8},
    {-1, "STATIC", "File Size", SS_LEFT | WS_GROUP, 0, 324, 84, 28, 8},
    {1013, "SCROLLBAR", "", SBS_HORZ, 0, 168, 174, 144, 8},
    {1014, "SCROLLBAR", "", SBS_VERT, 0, 312, 6, 8, 168},
    {1015, "SCROLLBAR", "", SBS_HORZ, 0, 12, 102, 138, 10},
    {-1, "STATIC", "Smoothing", SS_LEFT | WS_GROUP, 0, 12, 90, 35, 8},
    {1008, "STATIC", "", SS_OWNERDRAW, WS_EX_STATICEDGE, 168, 6, 144, 168},
    {-1, "STATIC", "Ver.", SS_LEFT | WS_GROUP, 0, 12, 156, 18, 8},
    {1022, "SCROLLBAR", "", SBS_HORZ, 0, 12, 138, 138, 10},
    {1005, "EDIT", "", ES_NUMBER | ES_READONLY, kRightEdge, 30, 156, 30, 12},
    {1024, "EDIT", "", ES_READONLY | ES_RIGHT, WS_EX_STATICEDGE, 330, 126, 27, 12},
    {-1, "STATIC", "Blocks", SS_LEFT | WS_GROUP, 0, 360, 132, 21, 8},
    {1006, "BUTTON", "Protect", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 102, 42, 39, 10},
    {1018, "BUTTON", "Progressive", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 102, 18, 48, 10},
    {1027, "COMBOBOX", "", CBS_DROPDOWNLIST | CBS_DISABLENOSCROLL | WS_TABSTOP, 0, 72, 156, 78, 66},
    {-1, "BUTTON", "QR Setting", BS_GROUPBOX, 0, 6, 126, 150, 55},
    {-1, "STATIC", "Divide", SS_LEFT | WS_GROUP, 0, 324, 114, 20, 8},
    {-1, "BUTTON", "Jpeg Setting", BS_GROUPBOX, 0, 6, 2, 150, 120},
    {1028, "EDIT", "", ES_READONLY | WS_TABSTOP, 0, 12, 168, 137, 12},
}};

class DialogTemplate104 : public ::testing::Test {
 protected:
  void SetUp() override {
    module = RegisterBrelvoResources();
    // A fatal failure in SetUp keeps the test body from running with a null module; TearDown still
    // runs.
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override {
    // The driver stays installed after the test that sets it, so it is removed here to keep
    // ReadBuilt from acting on a dialog opened later.
    AutomationSetDialogDriver(nullptr, nullptr);
    UnregisterBrelvoResources();
  }
  HINSTANCE module = nullptr;
};

TEST_F(DialogTemplate104, TheDialogRecordIsTheConfigureDialog) {
  const auto* layout =
      static_cast<const DialogTemplate*>(FindModuleResource(module, RT_DIALOG, MAKEINTRESOURCE(IDD_CONFIGURE)));
  ASSERT_NE(layout, nullptr);
  EXPECT_STREQ(layout->caption, "Configure");
  // No system menu, so no close box.
  EXPECT_EQ(layout->style, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_FIXEDSYS);
  EXPECT_EQ(layout->exStyle, 0u);
  EXPECT_EQ(layout->x, 0);
  EXPECT_EQ(layout->y, 0);
  EXPECT_EQ(layout->cx, 391);
  EXPECT_EQ(layout->cy, 189);
  EXPECT_STREQ(layout->fontName, "MS Shell Dlg");
  EXPECT_EQ(layout->pointSize, 10);
  EXPECT_EQ(layout->weight, 400);
  EXPECT_EQ(layout->italic, 0);
  EXPECT_EQ(layout->charset, 128);
}

TEST_F(DialogTemplate104, TheControlsAreTheThirtyFiveInTabOrder) {
  const auto* layout =
      static_cast<const DialogTemplate*>(FindModuleResource(module, RT_DIALOG, MAKEINTRESOURCE(IDD_CONFIGURE)));
  ASSERT_NE(layout, nullptr);
  // Fatal, because the loop takes its length from kControls and would read past a shorter items
  // list.
  ASSERT_EQ(layout->itemCount, kControls.size());
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const Control& want = kControls[i];
    const DialogItemTemplate& item = layout->items[i];
    SCOPED_TRACE(testing::Message() << "control " << i + 1 << " (id " << want.id << ")");
    EXPECT_EQ(item.id, want.id);
    EXPECT_STREQ(item.className, want.className);
    EXPECT_STREQ(item.caption, want.caption);
    // The table leaves out these two styles. They are added here and the whole word is compared,
    // so an extra style bit fails too.
    EXPECT_EQ(item.style, want.style | WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(item.exStyle, want.exStyle);
    EXPECT_EQ(item.x, want.x);
    EXPECT_EQ(item.y, want.y);
    EXPECT_EQ(item.cx, want.cx);
    EXPECT_EQ(item.cy, want.cy);
  }
}

// What the built dialog is, read while it is open.
struct Built {
  std::string caption;
  RECT client{};
  // Starts in dialog units and is turned into pixels in place by ReadBuilt, so it is good for one
  // mapping until built is reset.
  RECT mappedSize{0, 0, 391, 189};
  POINT origin{};
  int focusId = 0;
  struct Item {
    bool found = false;
    LONG_PTR style = 0, exStyle = 0;
    std::string text;
    RECT place{};   // in the dialog's client pixels
    RECT mapped{};  // the template rectangle through MapDialogRect
  };
  // Shares its index with kControls; the entries for id -1 keep their defaults.
  std::array<Item, 35> items{};
} built;

// TRUE for WM_INITDIALOG lets the dialog manager put the focus on the first tab stop, which the
// focusId check relies on. FALSE leaves other messages to the default handling.
INT_PTR QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

void ReadBuilt(HWND dialog, void*) {
  char text[64] = {};
  GetWindowTextA(dialog, text, sizeof text);
  built.caption = text;
  GetClientRect(dialog, &built.client);
  MapDialogRect(dialog, &built.mappedSize);
  built.origin = POINT{0, 0};
  // Gives the screen position of the client area's top left corner. GetWindowRect answers in
  // screen coordinates, so this is subtracted below: with an origin of (100, 80), a control at
  // screen left 121 has client left 21.
  ClientToScreen(dialog, &built.origin);
  built.focusId = AutomationFocusId(dialog);
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const Control& want = kControls[i];
    if (want.id == -1) continue;  // the dialog never addresses these
    const HWND control = GetDlgItem(dialog, want.id);
    Built::Item& item = built.items[i];
    item.found = control != nullptr;
    // A missing control is left with found false for the test to report, since the driver itself
    // makes no assertions.
    if (!item.found) continue;
    item.style = GetWindowLongPtrA(control, GWL_STYLE);
    item.exStyle = GetWindowLongPtrA(control, GWL_EXSTYLE);
    GetWindowTextA(control, text, sizeof text);
    item.text = text;
    GetWindowRect(control, &item.place);
    item.place.left -= built.origin.x;
    item.place.right -= built.origin.x;
    item.place.top -= built.origin.y;
    item.place.bottom -= built.origin.y;
    // The far edges are mapped, not the width and height; rounding could make the two differ by a
    // pixel. For the OK button this is 330, 150, 380, 164.
    item.mapped = RECT{want.x, want.y, want.x + want.cx, want.y + want.cy};
    MapDialogRect(dialog, &item.mapped);
  }
  AutomationPressKey(dialog, AutomationKey::escape);
}

TEST_F(DialogTemplate104, TheBuiltDialogHoldsEveryAddressedControlWhereTheTemplateSays) {
  // Clears the results of an earlier run and puts mappedSize back into dialog units before the
  // driver maps it.
  built = Built{};
  // Must be in place before DialogBoxParamA, which does not return until the dialog has ended.
  AutomationSetDialogDriver(ReadBuilt, nullptr);
  DialogBoxParamA(module, MAKEINTRESOURCE(IDD_CONFIGURE), nullptr, QuietProc, 0);

  EXPECT_EQ(built.caption, "Configure");
  // 391 by 189 units of the 10-point font: 684 by 378 pixels.
  EXPECT_EQ(built.mappedSize.right, 684);
  // A horizontal unit is a quarter of the font's base width and a vertical one an eighth of its
  // base height, so these sizes fit a base of 7 by 16 pixels: 391 * 7 / 4 = 684.25 and 189 * 16 /
  // 8 = 378.
  EXPECT_EQ(built.mappedSize.bottom, 378);
  // The template's size is that of the client area, without caption and frame.
  EXPECT_EQ(built.client.right, built.mappedSize.right);
  EXPECT_EQ(built.client.bottom, built.mappedSize.bottom);
  EXPECT_EQ(built.focusId, 1);  // the first tab stop

  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const Control& want = kControls[i];
    if (want.id == -1) continue;
    const Built::Item& item = built.items[i];
    SCOPED_TRACE(testing::Message() << "control " << i + 1 << " (id " << want.id << ")");
    ASSERT_TRUE(item.found);
    EXPECT_EQ(static_cast<DWORD>(item.style), want.style | WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(static_cast<DWORD>(item.exStyle), want.exStyle);
    EXPECT_EQ(item.text, want.caption);
    EXPECT_EQ(item.place.left, item.mapped.left);
    EXPECT_EQ(item.place.top, item.mapped.top);
    EXPECT_EQ(item.place.right, item.mapped.right);
    // A closed drop-down list is one line high; the template's height is the open list's.
    if (std::strcmp(want.className, "COMBOBOX") != 0) {
      EXPECT_EQ(item.place.bottom, item.mapped.bottom);
    }
  }
}

}  // namespace
