// What the dialog and control tests share: a dialog template with one control
// of every kind, a dialog procedure that notes what it is sent, and a fixture
// that runs the dialog modally while a driver acts on it through the
// automation interface as a user would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "automation.h"
#include "resource_tables.h"
#include "win32.h"

namespace dialog_test {

inline constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// A dialog with one control of every kind. Dialog units: at 10 points a unit
// is 7/4 pixels wide and 2 pixels high.
inline const DialogItemTemplate testItems[] = {
    {1, "BUTTON", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 10, 40, 14},
    {10, "BUTTON", "A", kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 10, 30, 30, 10},
    {11, "BUTTON", "B", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 10, 40, 30, 10},
    {12, "BUTTON", "C", kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 10, 50, 30, 10},
    {-1, "BUTTON", "Group", kChild | BS_GROUPBOX | WS_GROUP, 0, 5, 25, 50, 40},
    {13, "BUTTON", "D", kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 10, 70, 30, 10},
    {20, "BUTTON", "Check", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 82, 30, 10},
    {30, "EDIT", "7", kChild | ES_READONLY | ES_NUMBER, 0, 60, 10, 30, 12},
    {31, "EDIT", "", kChild | ES_NUMBER | WS_TABSTOP, 0, 60, 26, 30, 12},
    {40, "SCROLLBAR", "", kChild | SBS_HORZ, 0, 60, 42, 50, 10},
    {41, "SCROLLBAR", "", kChild | SBS_VERT, 0, 115, 10, 8, 50},
    {50, "COMBOBOX", "", kChild | CBS_DROPDOWNLIST | WS_TABSTOP, 0, 60, 56, 50, 40},
    {60, "STATIC", "", kChild | SS_OWNERDRAW, WS_EX_STATICEDGE, 130, 10, 10, 20},
    {2, "BUTTON", "Cancel", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 60, 100, 40, 14},
    {3, "BUTTON", "Other", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 110, 100, 40, 14},
    {-1, "STATIC", "Label", kChild | SS_LEFT, 0, 130, 40, 30, 8},
};
// The item count is taken from the array, so a control added to testItems needs no second edit
// here. Tests that count controls or compute positions do depend on the items and on the 160 x 120
// size.
inline const DialogTemplate testDialog{"Test",       WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
                                0,            0,
                                0,            160,
                                120,          "MS Shell Dlg",
                                10,           400,
                                0,            0,
                                testItems,    static_cast<WORD>(std::size(testItems))};
// Run opens the dialog by this number, 200, so the two must change together.
inline const ResourceEntry testResources[] = {{RT_DIALOG, 200, &testDialog}};

// The parameters are kept raw. An lParam that pointed to a structure may be stale once the message
// has been handled, so compare it but do not follow it later.
struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What the test dialog procedure saw and does.
struct Procedure {
  std::vector<Message> messages;
  std::vector<DRAWITEMSTRUCT> drawings;
  // When false, IDCANCEL is left unhandled and the dialog stays open after Esc.
  bool cancelEnds = true;
  // Ends the dialog with 5 from within WM_INITDIALOG, before a driver gets to act.
  bool endInInit = false;
  // The answer to WM_INITDIALOG: TRUE lets the dialog manager set the first focus, FALSE leaves
  // the focus alone.
  BOOL initResult = TRUE;
};
// Global because a dialog procedure is a plain function that cannot reach the fixture. Messages
// pile up over several runs, so a test that runs the dialog again assigns a fresh Procedure first.
inline Procedure procedure;

inline std::function<void(HWND)> driver;

// Each message is noted before it is acted on, which keeps the order of arrival even when handling
// one sends another. The results 11, 22 and 5 tell a test which way the dialog ended.
inline INT_PTR TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  procedure.messages.push_back({message, wParam, lParam});
  switch (message) {
    case WM_INITDIALOG:
      if (procedure.endInInit) EndDialog(dialog, 5);
      return procedure.initResult;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) return EndDialog(dialog, 11);
      if (LOWORD(wParam) == IDCANCEL && procedure.cancelEnds) return EndDialog(dialog, 22);
      return FALSE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Copied because the structure belongs to the sender and tests look at the drawings after
      // the message is over.
      procedure.drawings.push_back(*item);
      // Win32 takes a system colour index plus one as a brush; the one keeps index 0 apart from a
      // null brush.
      FillRect(item->hDC, &item->rcItem, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1)));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

inline void RunDriver(HWND dialog, void*) {
  // Calling an empty std::function would throw, so a dialog opened without actions is passed over.
  if (driver) driver(dialog);
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterModuleResources(Module(), testResources, 1));
    procedure = Procedure{};
    driver = nullptr;
    AutomationSetDialogDriver(RunDriver, nullptr);
  }
  void TearDown() override {
    AutomationSetDialogDriver(nullptr, nullptr);
    UnregisterModuleResources(Module());
    // The actions usually capture locals of the test body by reference, and those are gone by now.
    driver = nullptr;
  }
  static HINSTANCE Module() {
    // The address of a static gives a non-null handle that is the same on every call, so
    // registering, opening and unregistering agree on the module.
    static int anchor;
    return reinterpret_cast<HINSTANCE>(&anchor);
  }
  INT_PTR Run(std::function<void(HWND)> actions, HWND owner = nullptr) {
    driver = std::move(actions);
    // Blocks until the dialog has ended, so the actions run inside this call and may capture the
    // caller's locals by reference. Returns the value given to EndDialog, or -1 when the dialog
    // could not be run; 1234 arrives as the lParam of WM_INITDIALOG.
    return DialogBoxParamA(Module(), MAKEINTRESOURCE(200), owner, TestDialogProc, 1234);
  }
  // The WM_COMMAND messages the procedure saw since `from`.
  static std::vector<std::pair<int, int>> Commands(std::size_t from = 0) {
    // Pairs hold control id and notification code. The id is sign-extended from 16 bits, so 0xFFFF
    // comes back as the -1 used in the template.
    std::vector<std::pair<int, int>> commands;
    for (std::size_t i = from; i < procedure.messages.size(); ++i)
      if (procedure.messages[i].message == WM_COMMAND)
        commands.emplace_back(static_cast<std::int16_t>(LOWORD(procedure.messages[i].wParam)),
                              HIWORD(procedure.messages[i].wParam));
    return commands;
  }
  static bool Saw(UINT message, std::size_t from = 0) {
    // Pass the message count taken before an action as `from` to leave out what came earlier; a
    // count equal to the present size finds nothing.
    for (std::size_t i = from; i < procedure.messages.size(); ++i)
      if (procedure.messages[i].message == message) return true;
    return false;
  }
};

}  // namespace dialog_test
