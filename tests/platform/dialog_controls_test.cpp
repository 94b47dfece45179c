// Modal dialogs from templates and the behaviour of their controls, driven
// through the automation interface as a user would.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "automation.h"
#include "input_delivery.h"
#include "resource_tables.h"
#include "test_probes.h"
#include "test_switches.h"
#include "win32.h"
#include "window_backend.h"

namespace {

// Opens a template dialog in each test and checks how it and its controls answer keys, clicks,
// typing, wheel turns and messages. Run stores the test's lambda in the global driver and starts
// the modal dialog; RunDriver then hands the open dialog to that lambda, while TestDialogProc logs
// messages and drawings in the global procedure and ends the dialog on OK or Cancel. Tests note
// the log's length before an action and look at what was added after it. SetUp resets both globals
// between tests, but a test that runs the dialog repeatedly has to reset procedure itself before
// each further run.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// A dialog with one control of every kind. Dialog units: at 10 points a unit
// is 7/4 pixels wide and 2 pixels high.
const DialogItemTemplate testItems[] = {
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
// The item count is taken from the array and follows added controls, but the back end test expects
// 17 windows, the 16 items and the dialog, and has to be changed by hand.
const DialogTemplate testDialog{"Test",       WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
                                0,            0,
                                0,            160,
                                120,          "MS Shell Dlg",
                                10,           400,
                                0,            0,
                                testItems,    static_cast<WORD>(std::size(testItems))};
// Run opens the dialog by the number 200 used here; 201 stays unregistered for the test of missing
// templates.
const ResourceEntry testResources[] = {{RT_DIALOG, 200, &testDialog}};

// The parameters are kept as raw numbers. For WM_DRAWITEM lParam is a pointer that need not
// outlive the message, so tests read the copies in Procedure::drawings instead of following it.
struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What the test dialog procedure saw and does.
struct Procedure {
  std::vector<Message> messages;
  // Copies of the structures, whose hDC is good for drawing only while the message is handled;
  // tests merely compare it with null.
  std::vector<DRAWITEMSTRUCT> drawings;
  // When false, a cancel command is still logged but leaves the dialog open, so a test can see Esc
  // arrive without losing the dialog.
  bool cancelEnds = true;
  // Ends the dialog with 5 from inside WM_INITDIALOG, before a driver could act on it.
  bool endInInit = false;
  // What WM_INITDIALOG returns: TRUE lets the dialog manager set the first focus, FALSE leaves the
  // focus alone.
  BOOL initResult = TRUE;
} procedure;

// RunDriver is a plain function and cannot capture, so the lambda reaches it through this global.
// The lambdas hold references to a test's locals, which works because the modal call returns
// before those locals go out of scope.
std::function<void(HWND)> driver;

// Logs the message before acting on it, so the command that ends the dialog is in the log too. A
// nonzero return marks the message as handled.
INT_PTR TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  procedure.messages.push_back({message, wParam, lParam});
  switch (message) {
    case WM_INITDIALOG:
      if (procedure.endInInit) EndDialog(dialog, 5);
      return procedure.initResult;
    case WM_COMMAND:
      // Only the control id in the low word is tested, so the notification code makes no
      // difference: a command from control 1 ends the dialog with 11, one from control 2 with 22.
      if (LOWORD(wParam) == IDOK) return EndDialog(dialog, 11);
      if (LOWORD(wParam) == IDCANCEL && procedure.cancelEnds) return EndDialog(dialog, 22);
      return FALSE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Copied now, because the pointer in lParam is good only during this message.
      procedure.drawings.push_back(*item);
      // FillRect takes a system colour number plus one in place of a brush handle. The surface
      // test relies on this fill when it compares the pixels with COLOR_BTNFACE.
      FillRect(item->hDC, &item->rcItem, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1)));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The driver is empty between SetUp and Run, and calling an empty std::function would throw. If
// the dialog is still open when this returns, it gets cancelled.
void RunDriver(HWND dialog, void*) {
  if (driver) driver(dialog);
}

// Gives each test a registered template, a fresh log and an installed driver callback, and takes
// them away again, so no state passes from one test to the next.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterModuleResources(Module(), testResources, 1));
    // Replaces the log and the switches together, so a test sets cancelEnds or initResult after
    // this point and before Run.
    procedure = Procedure{};
    driver = nullptr;
    AutomationSetDialogDriver(RunDriver, nullptr);
  }
  // The callback is removed first, so nothing can call RunDriver while the rest is taken down.
  void TearDown() override {
    AutomationSetDialogDriver(nullptr, nullptr);
    UnregisterModuleResources(Module());
    driver = nullptr;
  }
  // The address of a local static serves as a module handle: it is not null, is unique in the
  // process and is the same on each call, so registering, opening and unregistering agree on it.
  static HINSTANCE Module() {
    static int anchor;
    return reinterpret_cast<HINSTANCE>(&anchor);
  }
  // Blocks until the dialog ends and returns the EndDialog value, or -1 when the dialog could not
  // be built or would not close. The 1234 is the start parameter that the opening test expects in
  // the lParam of WM_INITDIALOG.
  INT_PTR Run(std::function<void(HWND)> actions, HWND owner = nullptr) {
    driver = std::move(actions);
    return DialogBoxParamA(Module(), MAKEINTRESOURCE(200), owner, TestDialogProc, 1234);
  }
  // The WM_COMMAND messages the procedure saw since `from`.
  static std::vector<std::pair<int, int>> Commands(std::size_t from = 0) {
    // The id goes through a signed 16-bit type, so a control with id -1, which arrives as 65535,
    // is listed as -1 again. If `from` equals the log's length, the list is empty.
    std::vector<std::pair<int, int>> commands;
    for (std::size_t i = from; i < procedure.messages.size(); ++i)
      if (procedure.messages[i].message == WM_COMMAND)
        commands.emplace_back(static_cast<std::int16_t>(LOWORD(procedure.messages[i].wParam)),
                              HIWORD(procedure.messages[i].wParam));
    return commands;
  }
  // `from` is an index into the log, usually its size before the action, so earlier messages of
  // the same kind do not count.
  static bool Saw(UINT message, std::size_t from = 0) {
    for (std::size_t i = from; i < procedure.messages.size(); ++i)
      if (procedure.messages[i].message == message) return true;
    return false;
  }
};

// OK is the first template item with WS_TABSTOP, so it should hold the focus, and its handle
// should be the wParam of WM_INITDIALOG. The values are collected inside the driver and compared
// after the dialog has closed.
TEST_F(Dialogs, OpeningFocusesTheFirstTabStopAndPaintsTheOwnerDrawnControl) {
  int focus = 0;
  std::size_t drawingsAtOpening = 0;
  HWND firstTabStop = nullptr;
  const INT_PTR result = Run([&](HWND dialog) {
    focus = AutomationFocusId(dialog);
    drawingsAtOpening = procedure.drawings.size();
    // Fetched before Enter is pressed, since the control's handle can no longer be looked up once
    // the dialog is gone.
    firstTabStop = GetDlgItem(dialog, 1);
    EXPECT_TRUE(AutomationPressKey(dialog, AutomationKey::enter));
  });
  EXPECT_EQ(result, 11);
  EXPECT_EQ(focus, 1);
  EXPECT_EQ(drawingsAtOpening, 1u);
  ASSERT_FALSE(procedure.messages.empty());
  // Being at the front of the log shows that no other message reached the procedure before
  // initialisation.
  EXPECT_EQ(procedure.messages.front().message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(procedure.messages.front().wParam, reinterpret_cast<WPARAM>(firstTabStop));
  EXPECT_EQ(procedure.messages.front().lParam, 1234);
}

// A back end of its own, as a shown one would be: it counts what the window
// manager tells it, and its user presses Enter, then Esc, in its modal loop,
// which it leaves once told that the dialog ended.
struct Told {
  int created = 0;
  int destroyed = 0;
  int changed = 0;
  int drawn = 0;
  // Also steers the modal loop below, which stops sending keys once this is no longer 0.
  int ended = 0;
} told;

// The lambdas capture nothing and count in the global told, which a test has to reset before it
// selects this back end.
const WindowBackend countingBackEnd{
    .name = "counting",
    .runModalLoop =
        [](HWND dialog) {
          // Enter presses OK and ends the dialog, which raises told.ended to 1, so Esc is then
          // skipped. Esc would be sent only if Enter had failed to end it.
          for (const UserKey key : {UserKey::enter, UserKey::escape})
            if (told.ended == 0) DeliverKey(dialog, key);
        },
    .dialogEnded = [](HWND) { ++told.ended; },
    .windowCreated = [](HWND) { ++told.created; },
    .windowDestroyed = [](HWND) { ++told.destroyed; },
    .windowChanged = [](HWND) { ++told.changed; },
    .surfaceDrawn = [](HWND) { ++told.drawn; },
};

// The messages of a run as the procedure saw them, without the handles.
std::vector<std::pair<UINT, WPARAM>> Seen() {
  // The wParam of WM_INITDIALOG is the handle of the focus control, which can differ from run to
  // run, so it is logged as 0. The lParam is left out because it can hold handles and pointers;
  // without this, two equal runs could compare as different.
  std::vector<std::pair<UINT, WPARAM>> seen;
  for (const Message& message : procedure.messages)
    seen.emplace_back(message.message, message.message == WM_INITDIALOG ? 0 : message.wParam);
  return seen;
}

// Runs the same dialog twice with the same keys, first through the automation driver and then
// through the counting back end, and compares the two logs.
TEST_F(Dialogs, TheProcedureSeesTheSameMessagesWhicheverBackEndRunsIt) {
  procedure.cancelEnds = false;
  const INT_PTR headless = Run([](HWND dialog) {
    AutomationPressKey(dialog, AutomationKey::enter);
    AutomationPressKey(dialog, AutomationKey::escape);
  });
  // Taken before procedure is replaced, as the second run writes to the same log.
  const auto headlessSeen = Seen();

  // The reset brings cancelEnds back to true, so it has to be cleared again for both runs to have
  // the same settings.
  procedure = Procedure{};
  procedure.cancelEnds = false;
  told = Told{};
  // Selected just for this one run and deselected before the checks, so a failed check cannot
  // leave later tests on the counting back end.
  SelectWindowBackend(&countingBackEnd);
  const INT_PTR counted = Run([](HWND) { ADD_FAILURE() << "the automation driver runs only headless"; });
  SelectWindowBackend(nullptr);

  EXPECT_EQ(headless, 11);
  EXPECT_EQ(counted, 11);
  EXPECT_EQ(Seen(), headlessSeen);
  // The dialog and its 16 controls came and went; the pane was drawn as shown.
  EXPECT_EQ(told.created, 17);
  EXPECT_EQ(told.destroyed, 17);
  // Exactly one end notice: Enter ended the dialog, and closing it did not report the end again.
  EXPECT_EQ(told.ended, 1);
  EXPECT_GE(told.drawn, 1);
  EXPECT_GT(told.changed, 0);
  // Passing null to SelectWindowBackend has brought back the headless back end.
  EXPECT_STREQ(ActiveWindowBackend().name, "headless");
}

// The start value -1 tells a driver that was never called from the 0 that stands for no focused
// control.
TEST_F(Dialogs, InitialisationThatReturnsFalseChoosesNoFocus) {
  procedure.initResult = FALSE;
  int focus = -1;
  Run([&](HWND dialog) { focus = AutomationFocusId(dialog); });
  EXPECT_EQ(focus, 0);
}

TEST_F(Dialogs, ControlsArePlacedInDialogUnitsOfTheTemplateFont) {
  // The last rectangle is given in dialog units, the position and size of the pane in the
  // template; MapDialogRect turns it into pixels in place.
  RECT dialogRect{}, okRect{}, paneRect{}, mapped{130, 10, 140, 30};
  Run([&](HWND dialog) {
    GetWindowRect(dialog, &dialogRect);
    GetWindowRect(GetDlgItem(dialog, 1), &okRect);
    GetWindowRect(GetDlgItem(dialog, 60), &paneRect);
    MapDialogRect(dialog, &mapped);
  });
  // Client area 160 x 120 units = 280 x 240 pixels, plus frame and caption,
  // centred on the 1024 x 768 screen.
  const int width = dialogRect.right - dialogRect.left;
  // Horizontally 160 * 7/4 = 280 and vertically 120 * 2 = 240. The frame adds 3 pixels on each
  // side and the caption 19, which gives 286 x 265.
  const int height = dialogRect.bottom - dialogRect.top;
  EXPECT_EQ(width, 280 + 6);
  EXPECT_EQ(height, 240 + 6 + 19);
  // (1024 - 286) / 2 = 369 and (768 - 265) / 2 = 251, the half pixel being dropped by the integer
  // division.
  EXPECT_EQ(dialogRect.left, (1024 - width) / 2);
  EXPECT_EQ(dialogRect.top, (768 - height) / 2);
  // GetWindowRect gives screen coordinates, so the frame and the caption have to be taken off
  // before positions can be compared with the template's.
  const int clientLeft = dialogRect.left + 3;
  const int clientTop = dialogRect.top + 3 + 19;
  // OK at (10, 10, 40, 14): x 17.5 rounds to 18.
  EXPECT_EQ(okRect.left - clientLeft, 18);
  EXPECT_EQ(okRect.top - clientTop, 20);
  // 40 units * 7/4 = 70 pixels wide and 14 units * 2 = 28 pixels high, both without rounding.
  EXPECT_EQ(okRect.right - okRect.left, 70);
  EXPECT_EQ(okRect.bottom - okRect.top, 28);
  EXPECT_EQ(paneRect.right - paneRect.left, 18);  // 10 units: 17.5 rounded
  EXPECT_EQ(mapped.left, 228);                    // 227.5 rounded
  EXPECT_EQ(mapped.right - mapped.left, 18);
  EXPECT_EQ(mapped.bottom - mapped.top, 40);
}

// Goes through the ways a dialog can end and the result each gives: 22 for a cancel, -1 for a
// refused cancel, and 5 for an end during initialisation. The log is replaced before each further
// part, because Commands() without an argument reads it from the start.
TEST_F(Dialogs, TheResultIsEndDialogsAndTheWaysOutAreSafe) {
  // Driver returns with the dialog open: it is cancelled as with Esc.
  EXPECT_EQ(Run([](HWND) {}), 22);
  // The closing cancel arrives as an ordinary command from the Cancel button, so the procedure can
  // accept or ignore it.
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));

  // A dialog that will not cancel ends as failed.
  procedure = Procedure{};
  procedure.cancelEnds = false;
  EXPECT_EQ(Run([](HWND) {}), -1);

  // Without a driver the dialog is cancelled as soon as it is shown.
  procedure = Procedure{};
  // Run still fills the global driver, but with no callback registered nothing calls it.
  AutomationSetDialogDriver(nullptr, nullptr);
  EXPECT_EQ(Run([](HWND) { ADD_FAILURE() << "no driver registered"; }), 22);
  // The remaining parts need their lambdas to run, so the callback is put back here.
  AutomationSetDialogDriver(RunDriver, nullptr);

  // Ended during initialisation: the driver never sees it.
  procedure = Procedure{};
  procedure.endInInit = true;
  bool driven = false;
  EXPECT_EQ(Run([&](HWND) { driven = true; }), 5);
  EXPECT_FALSE(driven);

  // Actions after the end are refused.
  procedure = Procedure{};
  // Starts at -1, so the 0 expected below can only be the answer of AutomationClick.
  int late = -1;
  Run([&](HWND dialog) {
    AutomationPressKey(dialog, AutomationKey::escape);
    late = AutomationClick(dialog, 1);
  });
  EXPECT_EQ(late, 0);
  // Just the Esc is listed; the refused click on OK added no command.
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
}

// An unknown template number, a null module and a null procedure each make the call return -1. The
// empty log shows that the valid procedure was not called in the first two cases.
TEST_F(Dialogs, MissingTemplatesAndProceduresAreRefused) {
  EXPECT_EQ(DialogBoxParamA(Module(), MAKEINTRESOURCE(201), nullptr, TestDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(200), nullptr, TestDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(Module(), MAKEINTRESOURCE(200), nullptr, nullptr, 0), -1);
  EXPECT_TRUE(procedure.messages.empty());
}

TEST_F(Dialogs, ADialogThatCannotBeBuiltWholeIsNotShown) {
  // Fail each allocation of the building in turn (the pane's context and its
  // section) until the dialog gets built.
  const std::int64_t bitmaps = PlatformLiveGdiBitmaps();
  const std::int64_t contexts = PlatformLiveGdiContexts();
  std::uint32_t k = 1;
  // k is the number of the allocation to fail. Rounds 1 and 2 hit the context and the section; in
  // round 3 there is no third allocation, so the dialog opens and the loop ends with k at 3. The
  // limit of 10 keeps a fault that is reported every time from looping forever.
  for (; k < 10; ++k) {
    procedure = Procedure{};
    PlatformFailAllocation(k);
    const INT_PTR result = Run([](HWND dialog) { AutomationPressKey(dialog, AutomationKey::enter); });
    // Read before the reset ends the fault injection, and kept for the checks below.
    const bool taken = PlatformAllocationFaultTaken() != 0;
    PlatformResetFaults();
    EXPECT_EQ(PlatformLiveGdiBitmaps(), bitmaps) << k;
    EXPECT_EQ(PlatformLiveGdiContexts(), contexts) << k;
    if (!taken) {
      EXPECT_EQ(result, 11);
      break;
    }
    EXPECT_EQ(result, -1) << k;
    // The failure comes before WM_INITDIALOG, so the procedure does not learn of a dialog that was
    // not built.
    EXPECT_TRUE(procedure.messages.empty()) << k;
  }
  EXPECT_EQ(k, 3u);  // two allocations: the context and the section
}

// Adds no behaviour, so what happens to the owner comes from the dialog code and the default
// handling.
LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Dialogs, TheOwnerIsDisabledWhileTheDialogRuns) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = OwnerProc;
  windowClass.lpszClassName = "BrelvoTestOwner";
  RegisterClassA(&windowClass);
  const HWND owner = CreateWindowExA(0, "BrelvoTestOwner", "", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768,
                                     nullptr, nullptr, nullptr, nullptr);
  // Starts as TRUE, so the check for FALSE also fails if the driver did not run.
  BOOL enabledDuring = TRUE;
  HWND dialogWindow = nullptr;
  EXPECT_EQ(Run([&](HWND dialog) {
              enabledDuring = IsWindowEnabled(owner);
              dialogWindow = dialog;
              AutomationPressKey(dialog, AutomationKey::enter);
            },
            owner),
            11);
  // The owner is disabled while the dialog is open, then enabled again and given the focus once it
  // has closed.
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetFocus(), owner);
  EXPECT_FALSE(IsWindow(dialogWindow));  // the dialog is gone with its controls
  // The window goes first, because a class cannot be unregistered while a window of it exists.
  DestroyWindow(owner);
  UnregisterClassA("BrelvoTestOwner", nullptr);
}

TEST_F(Dialogs, AutomaticButtonsKeepTheirOwnStateAndReport) {
  Run([&](HWND dialog) {
    // This call covers 10 to 13 and so clears D, although D belongs to the next group. Checking D
    // has to come second for the test to start with both B and D checked.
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
    // The command carries the button's handle, and it is the last message that the click causes.
    EXPECT_EQ(procedure.messages.back().lParam, reinterpret_cast<LPARAM>(GetDlgItem(dialog, 10)));

    // BM_CLICK is a click too; a check box toggles.
    SendDlgItemMessageA(dialog, 12, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 12), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_UNCHECKED);
    AutomationClick(dialog, 20);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_CHECKED);
    AutomationClick(dialog, 20);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_UNCHECKED);
    // The list runs from the first mark, so it holds all four clicks in order; the zeros are
    // BN_CLICKED.
    EXPECT_EQ(Commands(before), (std::vector<std::pair<int, int>>{{10, 0}, {12, 0}, {20, 0}, {20, 0}}));

    // A disabled button takes no click, by mouse or by message.
    EnableWindow(GetDlgItem(dialog, 20), FALSE);
    // A new mark, since the earlier clicks would otherwise be counted here.
    const std::size_t disabled = procedure.messages.size();
    EXPECT_EQ(AutomationClick(dialog, 20), 0);
    SendDlgItemMessageA(dialog, 20, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_UNCHECKED);
    EXPECT_TRUE(Commands(disabled).empty());
    EXPECT_EQ(AutomationIsEnabled(dialog, 20), 0);
    // A control that does not exist gives -1, which keeps it apart from a disabled one with 0.
    EXPECT_EQ(AutomationIsEnabled(dialog, 999), -1);
  });
}

// Opens the dialog afresh for each case, presses one key and compares the buttons that reported a
// click. Enter goes to a focused push button and otherwise to the default button, Esc to Cancel,
// and Space to the focused button.
TEST_F(Dialogs, EnterEscAndSpacePressTheirButtons) {
  struct Case {
    const char* name;
    int focusId;        // 0: leave the focus as opened
    int disabledId;     // 0: none
    AutomationKey key;
    // The expected clicks as id and code; an empty list means that no button may report.
    std::vector<std::pair<int, int>> commands;
  };
  const Case cases[] = {
      {"default button", 0, 0, AutomationKey::enter, {{1, 0}}},
      {"focused push button", 3, 0, AutomationKey::enter, {{3, 0}}},
      {"focus on a check box", 20, 0, AutomationKey::enter, {{1, 0}}},
      {"escape", 0, 0, AutomationKey::escape, {{2, 0}}},
      {"disabled default", 31, 1, AutomationKey::enter, {}},
      {"disabled cancel", 0, 2, AutomationKey::escape, {}},
      {"space on a focused push button", 3, 0, AutomationKey::space, {{3, 0}}},
      {"space on a check box", 20, 0, AutomationKey::space, {{20, 0}}},
      {"space on an edit", 31, 0, AutomationKey::space, {}},
  };
  for (const Case& c : cases) {
    procedure = Procedure{};
    // Esc then only logs its command. With the default setting it would end the dialog, as Enter
    // on OK does in other cases.
    procedure.cancelEnds = false;
    std::vector<std::pair<int, int>> seen;
    Run([&](HWND dialog) {
      // Focus and enabled state are set before the mark, so notifications they cause are not
      // counted as results of the key.
      if (c.focusId != 0) SetFocus(GetDlgItem(dialog, c.focusId));
      if (c.disabledId != 0) EnableWindow(GetDlgItem(dialog, c.disabledId), FALSE);
      const std::size_t before = procedure.messages.size();
      AutomationPressKey(dialog, c.key);
      seen = Commands(before);
      // Leave by OK so that the closing Esc adds nothing here.
      EnableWindow(GetDlgItem(dialog, 1), TRUE);
      // Ends the dialog directly; a driver that returned with it open would set off the closing
      // Esc.
      EndDialog(dialog, 0);
    });
    // Notifications of the edit's focus may come along; keep the buttons'.
    std::vector<std::pair<int, int>> buttons;
    // BN_CLICKED is 0, so notifications with another code, such as those of edit 31, fall out
    // here.
    for (const auto& command : seen)
      if (command.second == BN_CLICKED) buttons.push_back(command);
    EXPECT_EQ(buttons, c.commands) << c.name;
  }
}

TEST_F(Dialogs, ScrollActionsOnlyNotifyAndBarsClampTheirPosition) {
  Run([&](HWND dialog) {
    const HWND horizontal = GetDlgItem(dialog, 40);
    const HWND vertical = GetDlgItem(dialog, 41);
    // The mask makes the range 0 to 20 and the position 5 take effect, and SetScrollInfo returns
    // the position the bar then has.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 20, 0, 5, 0};
    EXPECT_EQ(SetScrollInfo(horizontal, SB_CTL, &info, TRUE), 5);

    const std::size_t before = procedure.messages.size();
    ASSERT_TRUE(AutomationScroll(dialog, 40, SB_LINERIGHT, 0));
    ASSERT_TRUE(AutomationScroll(dialog, 41, SB_THUMBTRACK, 300));
    ASSERT_TRUE(AutomationScroll(dialog, 40, SB_THUMBPOSITION, 300));
    // Exactly one message for each action, which is what allows the three to be read by index
    // below.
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
    // The horizontal bar's range was set to 0 to 20 above, so the thumb position 300 is reported
    // as 20.
    EXPECT_EQ(procedure.messages[before + 2].wParam, MAKEWPARAM(SB_THUMBPOSITION, 20));

    AutomationScrollBar state{};
    ASSERT_TRUE(AutomationScrollState(dialog, 40, &state));
    EXPECT_EQ(state.position, 5);  // the bar did not move by itself

    struct Case {
      UINT mask;
      int minimum, maximum, position;
      int expected;
    };
    // The cases build on each other, so their order matters. The position starts at 5 in the range
    // 0 to 20 and goes to 20, then to 3 in the narrower range, then to 0, and stays 0 in the empty
    // range.
    const Case cases[] = {
        {SIF_POS, 0, 0, 25, 20},          // beyond the maximum
        {SIF_RANGE, 0, 3, 0, 3},          // a narrower range pulls the position in
        {SIF_POS, 0, 0, -3, 0},           // below the minimum
        {SIF_RANGE | SIF_POS, 0, 0, 9, 0},  // an empty range holds only 0
    };
    for (const Case& c : cases) {
      // Fields that the mask leaves out are ignored, which is why the zeros in the position cases
      // do not change the range.
      SCROLLINFO change{sizeof(SCROLLINFO), c.mask, c.minimum, c.maximum, 0, c.position, 0};
      EXPECT_EQ(SetScrollInfo(horizontal, SB_CTL, &change, TRUE), c.expected);
    }
    // Filled with -1, so the zeros read back must have been written by GetScrollInfo.
    SCROLLINFO read{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, -1, -1, 0, -1, 0};
    ASSERT_TRUE(GetScrollInfo(horizontal, SB_CTL, &read));
    EXPECT_EQ(read.nMax, 0);
    EXPECT_EQ(read.nPos, 0);
    EXPECT_EQ(SetScrollInfo(GetDlgItem(dialog, 1), SB_CTL, &info, TRUE), 0);  // not a bar

    // A disabled bar refuses the action with 0, as a disabled button refuses a click.
    EnableWindow(horizontal, FALSE);
    EXPECT_EQ(AutomationScroll(dialog, 40, SB_LINERIGHT, 0), 0);
  });
}

TEST_F(Dialogs, TheDropDownListKeepsItsOrderAndReportsPicks) {
  Run([&](HWND dialog) {
    for (const char* text : {"Zeta", "Alpha", "Mid"})
      SendDlgItemMessageA(dialog, 50, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(SendDlgItemMessageA(dialog, 50, CB_GETCOUNT, 0, 0), 3);
    // Adding entries selects none of them.
    EXPECT_EQ(SendDlgItemMessageA(dialog, 50, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendDlgItemMessageA(dialog, 50, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(AutomationText(dialog, 50), "Alpha");  // unsorted: the order of adding
    // Three entries have the indexes 0 to 2, so 3 is out of range: the call fails and also clears
    // the selection made before.
    EXPECT_EQ(SendDlgItemMessageA(dialog, 50, CB_SETCURSEL, 3, 0), CB_ERR);
    EXPECT_EQ(AutomationListSelection(dialog, 50), -1);
    EXPECT_EQ(AutomationText(dialog, 50), "");

    const std::size_t before = procedure.messages.size();
    ASSERT_TRUE(AutomationPickListEntry(dialog, 50, 2));
    EXPECT_EQ(AutomationListSelection(dialog, 50), 2);
    EXPECT_EQ(AutomationFocusId(dialog), 50);
    const auto commands = Commands(before);
    ASSERT_FALSE(commands.empty());
    // Compared with the last command only, since the pick also moves the focus and may cause other
    // notifications first.
    EXPECT_EQ(commands.back(), (std::pair<int, int>{50, CBN_SELCHANGE}));
    EXPECT_EQ(AutomationPickListEntry(dialog, 50, 3), 0);
    EXPECT_EQ(AutomationPickListEntry(dialog, 50, -1), 0);

    // The template's height is the open list's; closed, the box is one line
    // high and the mouse below it reaches the dialog.
    RECT box{};
    GetWindowRect(GetDlgItem(dialog, 50), &box);
    // The template asks for 40 units, or 80 pixels, while the closed box takes 24.
    EXPECT_EQ(box.bottom - box.top, 24);
    // Five pixels below the closed box is still inside the 80 pixels of the open list, so this
    // would hit the combo box if its full height counted.
    AutomationMoveMouse(POINT{box.left + 5, box.bottom + 5});
    EXPECT_EQ(procedure.messages.back().message, static_cast<UINT>(WM_MOUSEMOVE));
  });
}

TEST_F(Dialogs, ReadOnlyEditsIgnoreTyping) {
  Run([&](HWND dialog) {
    AutomationType(dialog, 30, "123");
    EXPECT_EQ(AutomationText(dialog, 30), "7");
    // The digit filter drops x but lets the backspace through, which deletes the 2 before the 5 is
    // added.
    AutomationType(dialog, 31, "4x2\b5");
    EXPECT_EQ(AutomationText(dialog, 31), "45");  // digits only
    const std::size_t before = procedure.messages.size();
    // The read-only style stops typing, not the program: the new text is taken and reported with
    // one EN_CHANGE.
    SetDlgItemTextA(dialog, 30, "8");
    EXPECT_EQ(Commands(before), (std::vector<std::pair<int, int>>{{30, EN_CHANGE}}));
  });
}

TEST_F(Dialogs, NumbersAreWrittenSignedOrUnsigned) {
  struct Case {
    UINT value;
    BOOL isSigned;
    const char* text;
  };
  // The two middle cases hold the same bits: -31 as an unsigned value is 4294967296 - 31 =
  // 4294967265, and isSigned alone decides which text is written.
  const Case cases[] = {
      {80, TRUE, "80"},
      {static_cast<UINT>(-31), TRUE, "-31"},
      {static_cast<UINT>(-31), FALSE, "4294967265"},
      {0, FALSE, "0"},
  };
  Run([&](HWND dialog) {
    for (const Case& c : cases) {
      ASSERT_TRUE(SetDlgItemInt(dialog, 30, c.value, c.isSigned));
      char text[16];
      GetDlgItemTextA(dialog, 30, text, sizeof text);
      EXPECT_STREQ(text, c.text);
      BOOL translated = FALSE;
      // Reads the text back with the same signedness, so the -31 cases return the same bits by
      // either route.
      EXPECT_EQ(GetDlgItemInt(dialog, 30, &translated, c.isSigned), c.value);
      EXPECT_TRUE(translated);
    }
    EXPECT_FALSE(SetDlgItemInt(dialog, 999, 1, TRUE));
  });
}

TEST_F(Dialogs, MouseInputPassesThroughStaticsAndFollowsTheCapture) {
  Run([&](HWND dialog) {
    POINT pane{}, ok{};
    AutomationControlCentre(dialog, 60, &pane);
    AutomationControlCentre(dialog, 1, &ok);
    RECT group{};
    // The Label static has the id -1 as well; the group box stands before it in the template.
    GetWindowRect(GetDlgItem(dialog, -1), &group);  // the group box, see-through
    const POINT label{group.left + 2, group.top + 2};

    // Over the owner-drawn static the dialog hears the move, in client pixels.
    std::size_t before = procedure.messages.size();
    ASSERT_TRUE(AutomationMoveMouse(pane));
    ASSERT_TRUE(Saw(WM_MOUSEMOVE, before));
    // ScreenToClient changes the point in place, so it works on a copy and pane keeps the screen
    // position needed further down.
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
    // The left press and release over OK went to the dialog as mouse messages, so the button saw
    // no click and the dialog stays open.
    EXPECT_TRUE(Commands(before).empty());  // OK was not clicked
    EXPECT_TRUE(AutomationHasCapture(dialog));
    // Needed before the next part: with the capture still set, the dialog would hear the buttons
    // wherever the pointer was, and the pane would prove nothing.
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

TEST_F(Dialogs, MovingThePointerResetsTheShapeToTheArrow) {
  // The sizes follow from 32 x 32 pixels: half a byte each gives 512 bytes of colour, and one bit
  // each gives 128 bytes of mask.
  static const BYTE pixels[32 * 32 / 2] = {};
  static const BYTE mask[32 * 32 / 8] = {};
  static const CursorTemplate hand{32, 32, 16, 14, {}, pixels, mask};
  // Lists the dialog along with the cursor, so this one table serves both Run and LoadCursorA. It
  // is static because TearDown unregisters the module after this function's locals are gone.
  static const ResourceEntry withCursor[] = {{RT_DIALOG, 200, &testDialog}, {RT_GROUP_CURSOR, 106, &hand}};
  RegisterModuleResources(Module(), withCursor, 2);
  Run([&](HWND dialog) {
    const HCURSOR grab = LoadCursorA(Module(), MAKEINTRESOURCE(106));
    SetCursor(grab);
    // Confirms that the hand is set first, so the arrow at the end must come from the mouse move.
    EXPECT_EQ(AutomationCursor(), grab);
    POINT hotSpot{};
    ASSERT_TRUE(AutomationCursorHotSpot(grab, &hotSpot));
    EXPECT_EQ(hotSpot.x, 16);
    EXPECT_EQ(hotSpot.y, 14);
    POINT pane{};
    AutomationControlCentre(dialog, 60, &pane);
    AutomationMoveMouse(pane);
    EXPECT_EQ(AutomationCursor(), LoadCursorA(nullptr, IDC_ARROW));
  });
}

TEST_F(Dialogs, TheWheelTravelsFromTheFocusToTheDialog) {
  Run([&](HWND dialog) {
    // The focus is on a push button, which does not use the wheel, so the message goes on to the
    // dialog.
    SetFocus(GetDlgItem(dialog, 3));
    std::size_t before = procedure.messages.size();
    ASSERT_TRUE(AutomationTurnWheel(-120, true));
    ASSERT_TRUE(Saw(WM_MOUSEWHEEL, before));
    // The turn is in the high word, where -120 is stored as 65416, and the Shift flag is in the
    // low word.
    EXPECT_EQ(procedure.messages.back().wParam, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)));
    before = procedure.messages.size();
    // With no control focused, the wheel still has to reach the dialog.
    SetFocus(nullptr);
    AutomationTurnWheel(120, false);
    ASSERT_TRUE(Saw(WM_MOUSEWHEEL, before));
    EXPECT_EQ(procedure.messages.back().wParam, MAKEWPARAM(0, 120));
  });
}

TEST_F(Dialogs, EnableToTheOwnerDrawnStaticDrawsItIntoItsSurface) {
  Run([&](HWND dialog) {
    const HWND pane = GetDlgItem(dialog, 60);
    const std::size_t before = procedure.drawings.size();
    // Sent directly because the pane is already enabled, and EnableWindow sends WM_ENABLE only
    // when the state changes.
    SendMessageA(pane, WM_ENABLE, TRUE, 0);
    ASSERT_EQ(procedure.drawings.size(), before + 1);
    // Refers into the vector, so it must not be used after the next drawing is added below, which
    // may move the elements.
    const DRAWITEMSTRUCT& item = procedure.drawings.back();
    EXPECT_EQ(item.CtlType, ODT_STATIC);
    EXPECT_EQ(item.CtlID, 60u);
    EXPECT_EQ(item.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(item.hwndItem, pane);
    EXPECT_NE(item.hDC, nullptr);
    EXPECT_EQ(item.rcItem.left, 0);
    EXPECT_EQ(item.rcItem.top, 0);
    // The pane's 10 x 20 units are 17.5 x 40 pixels, with the width rounded up to 18.
    EXPECT_EQ(item.rcItem.right, 18);
    EXPECT_EQ(item.rcItem.bottom, 40);

    AutomationSurface surface{};
    ASSERT_TRUE(AutomationReadSurface(dialog, 60, &surface));
    ASSERT_EQ(surface.width, 18);
    ASSERT_EQ(surface.height, 40);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF keeps red in the lowest byte, while the surface keeps blue there, so red and blue
    // change places.
    const std::uint32_t expected = (static_cast<std::uint32_t>(GetRValue(face)) << 16) |
                                   (static_cast<std::uint32_t>(GetGValue(face)) << 8) | GetBValue(face);
    // The mask leaves out the top byte, which is not part of the colour.
    for (int i = 0; i < surface.width * surface.height; ++i) ASSERT_EQ(surface.pixels[i] & 0xFFFFFF, expected) << i;

    // Disabling sends WM_ENABLE as well, and the item says so.
    EnableWindow(pane, FALSE);
    ASSERT_EQ(procedure.drawings.size(), before + 2);
    EXPECT_EQ(procedure.drawings.back().itemState & ODS_DISABLED, ODS_DISABLED);
    EXPECT_EQ(AutomationReadSurface(dialog, 1, &surface), 0);  // OK has no surface
  });
}

}  // namespace
