// Modal dialogs built from templates: opening, focus, placing in dialog units,
// the result and the ways out, the owner, the keys that press buttons, the
// wheel and the pointer shape; the same messages whichever back end runs them.
#include <gtest/gtest.h>

#include <vector>

#include "automation.h"
#include "dialog_fixture.h"
#include "input_delivery.h"
#include "resource_tables.h"
#include "test_probes.h"
#include "test_switches.h"
#include "win32.h"
#include "window_backend.h"

namespace {

using namespace dialog_test;

TEST_F(Dialogs, OpeningFocusesTheFirstTabStopAndPaintsTheOwnerDrawnControl) {
  int focus = 0;
  std::size_t drawingsAtOpening = 0;
  HWND firstTabStop = nullptr;
  const INT_PTR result = Run([&](HWND dialog) {
    focus = AutomationFocusId(dialog);
    drawingsAtOpening = procedure.drawings.size();
    firstTabStop = GetDlgItem(dialog, 1);
    EXPECT_TRUE(AutomationPressKey(dialog, AutomationKey::enter));
  });
  EXPECT_EQ(result, 11);
  EXPECT_EQ(focus, 1);
  EXPECT_EQ(drawingsAtOpening, 1u);
  ASSERT_FALSE(procedure.messages.empty());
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
  int ended = 0;
} told;

const WindowBackend countingBackEnd{
    .name = "counting",
    .runModalLoop =
        [](HWND dialog) {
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
  std::vector<std::pair<UINT, WPARAM>> seen;
  for (const Message& message : procedure.messages)
    seen.emplace_back(message.message, message.message == WM_INITDIALOG ? 0 : message.wParam);
  return seen;
}

TEST_F(Dialogs, TheProcedureSeesTheSameMessagesWhicheverBackEndRunsIt) {
  procedure.cancelEnds = false;
  const INT_PTR headless = Run([](HWND dialog) {
    AutomationPressKey(dialog, AutomationKey::enter);
    AutomationPressKey(dialog, AutomationKey::escape);
  });
  const auto headlessSeen = Seen();

  procedure = Procedure{};
  procedure.cancelEnds = false;
  told = Told{};
  SelectWindowBackend(&countingBackEnd);
  const INT_PTR counted = Run([](HWND) { ADD_FAILURE() << "the automation driver runs only headless"; });
  SelectWindowBackend(nullptr);

  EXPECT_EQ(headless, 11);
  EXPECT_EQ(counted, 11);
  EXPECT_EQ(Seen(), headlessSeen);
  // The dialog and its 16 controls came and went; the pane was drawn as shown.
  EXPECT_EQ(told.created, 17);
  EXPECT_EQ(told.destroyed, 17);
  EXPECT_EQ(told.ended, 1);
  EXPECT_GE(told.drawn, 1);
  EXPECT_GT(told.changed, 0);
  EXPECT_STREQ(ActiveWindowBackend().name, "headless");
}

TEST_F(Dialogs, InitialisationThatReturnsFalseChoosesNoFocus) {
  procedure.initResult = FALSE;
  int focus = -1;
  Run([&](HWND dialog) { focus = AutomationFocusId(dialog); });
  EXPECT_EQ(focus, 0);
}

TEST_F(Dialogs, ControlsArePlacedInDialogUnitsOfTheTemplateFont) {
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
  const int height = dialogRect.bottom - dialogRect.top;
  EXPECT_EQ(width, 280 + 6);
  EXPECT_EQ(height, 240 + 6 + 19);
  EXPECT_EQ(dialogRect.left, (1024 - width) / 2);
  EXPECT_EQ(dialogRect.top, (768 - height) / 2);
  const int clientLeft = dialogRect.left + 3;
  const int clientTop = dialogRect.top + 3 + 19;
  // OK at (10, 10, 40, 14): x 17.5 rounds to 18.
  EXPECT_EQ(okRect.left - clientLeft, 18);
  EXPECT_EQ(okRect.top - clientTop, 20);
  EXPECT_EQ(okRect.right - okRect.left, 70);
  EXPECT_EQ(okRect.bottom - okRect.top, 28);
  EXPECT_EQ(paneRect.right - paneRect.left, 18);  // 10 units: 17.5 rounded
  EXPECT_EQ(mapped.left, 228);                    // 227.5 rounded
  EXPECT_EQ(mapped.right - mapped.left, 18);
  EXPECT_EQ(mapped.bottom - mapped.top, 40);
}

TEST_F(Dialogs, TheResultIsEndDialogsAndTheWaysOutAreSafe) {
  // Driver returns with the dialog open: it is cancelled as with Esc.
  EXPECT_EQ(Run([](HWND) {}), 22);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));

  // A dialog that will not cancel ends as failed.
  procedure = Procedure{};
  procedure.cancelEnds = false;
  EXPECT_EQ(Run([](HWND) {}), -1);

  // Without a driver the dialog is cancelled as soon as it is shown.
  procedure = Procedure{};
  AutomationSetDialogDriver(nullptr, nullptr);
  EXPECT_EQ(Run([](HWND) { ADD_FAILURE() << "no driver registered"; }), 22);
  AutomationSetDialogDriver(RunDriver, nullptr);

  // Ended during initialisation: the driver never sees it.
  procedure = Procedure{};
  procedure.endInInit = true;
  bool driven = false;
  EXPECT_EQ(Run([&](HWND) { driven = true; }), 5);
  EXPECT_FALSE(driven);

  // Actions after the end are refused.
  procedure = Procedure{};
  int late = -1;
  Run([&](HWND dialog) {
    AutomationPressKey(dialog, AutomationKey::escape);
    late = AutomationClick(dialog, 1);
  });
  EXPECT_EQ(late, 0);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
}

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
  for (; k < 10; ++k) {
    procedure = Procedure{};
    PlatformFailAllocation(k);
    const INT_PTR result = Run([](HWND dialog) { AutomationPressKey(dialog, AutomationKey::enter); });
    const bool taken = PlatformAllocationFaultTaken() != 0;
    PlatformResetFaults();
    EXPECT_EQ(PlatformLiveGdiBitmaps(), bitmaps) << k;
    EXPECT_EQ(PlatformLiveGdiContexts(), contexts) << k;
    if (!taken) {
      EXPECT_EQ(result, 11);
      break;
    }
    EXPECT_EQ(result, -1) << k;
    EXPECT_TRUE(procedure.messages.empty()) << k;
  }
  EXPECT_EQ(k, 3u);  // two allocations: the context and the section
}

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
  BOOL enabledDuring = TRUE;
  HWND dialogWindow = nullptr;
  EXPECT_EQ(Run([&](HWND dialog) {
              enabledDuring = IsWindowEnabled(owner);
              dialogWindow = dialog;
              AutomationPressKey(dialog, AutomationKey::enter);
            },
            owner),
            11);
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetFocus(), owner);
  EXPECT_FALSE(IsWindow(dialogWindow));  // the dialog is gone with its controls
  DestroyWindow(owner);
  UnregisterClassA("BrelvoTestOwner", nullptr);
}

TEST_F(Dialogs, EnterEscAndSpacePressTheirButtons) {
  struct Case {
    const char* name;
    int focusId;        // 0: leave the focus as opened
    int disabledId;     // 0: none
    AutomationKey key;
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
    procedure.cancelEnds = false;
    std::vector<std::pair<int, int>> seen;
    Run([&](HWND dialog) {
      if (c.focusId != 0) SetFocus(GetDlgItem(dialog, c.focusId));
      if (c.disabledId != 0) EnableWindow(GetDlgItem(dialog, c.disabledId), FALSE);
      const std::size_t before = procedure.messages.size();
      AutomationPressKey(dialog, c.key);
      seen = Commands(before);
      // Leave by OK so that the closing Esc adds nothing here.
      EnableWindow(GetDlgItem(dialog, 1), TRUE);
      EndDialog(dialog, 0);
    });
    // Notifications of the edit's focus may come along; keep the buttons'.
    std::vector<std::pair<int, int>> buttons;
    for (const auto& command : seen)
      if (command.second == BN_CLICKED) buttons.push_back(command);
    EXPECT_EQ(buttons, c.commands) << c.name;
  }
}

TEST_F(Dialogs, MovingThePointerResetsTheShapeToTheArrow) {
  static const BYTE pixels[32 * 32 / 2] = {};
  static const BYTE mask[32 * 32 / 8] = {};
  static const CursorTemplate hand{32, 32, 16, 14, {}, pixels, mask};
  static const ResourceEntry withCursor[] = {{RT_DIALOG, 200, &testDialog}, {RT_GROUP_CURSOR, 106, &hand}};
  RegisterModuleResources(Module(), withCursor, 2);
  Run([&](HWND dialog) {
    const HCURSOR grab = LoadCursorA(Module(), MAKEINTRESOURCE(106));
    SetCursor(grab);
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
    SetFocus(GetDlgItem(dialog, 3));
    std::size_t before = procedure.messages.size();
    ASSERT_TRUE(AutomationTurnWheel(-120, true));
    ASSERT_TRUE(Saw(WM_MOUSEWHEEL, before));
    EXPECT_EQ(procedure.messages.back().wParam, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)));
    before = procedure.messages.size();
    SetFocus(nullptr);
    AutomationTurnWheel(120, false);
    ASSERT_TRUE(Saw(WM_MOUSEWHEEL, before));
    EXPECT_EQ(procedure.messages.back().wParam, MAKEWPARAM(0, 120));
  });
}

}  // namespace
