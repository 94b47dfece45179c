// Windows, classes and messages of the window manager, and module resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation.h"
#include "resource_tables.h"
#include "win32.h"

namespace {

// Sends windows of one test class through creation, messages, focus and destruction, and checks
// return values against a log that the window procedure fills. SetUp registers the class, empties
// the log and resets the answer given to WM_CREATE; TearDown unregisters the class. Messages are
// delivered before the call that causes them returns, so a test can read the log straight after
// it. The tests outside the fixture cover the pointer's limits, rectangle edges and the cursors of
// a registered module.
struct Logged {
  HWND window;
  UINT message;
};
std::vector<Logged> logged;
// The answer to WM_CREATE: 0 lets a creation go on and -1 makes it fail.
LRESULT createResult = 0;

LRESULT LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before any handling, so messages that go on to DefWindowProcA are recorded too.
  logged.push_back({window, message});
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    // Keeps the last argument of CreateWindowExA with the window, where a test can read it back.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return createResult;
  }
  // The sum shows the sender that both parameters arrived and that the answer came back.
  if (message == WM_USER) return static_cast<LRESULT>(wParam + static_cast<WPARAM>(lParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

class WindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = LoggingProc;
    windowClass.lpszClassName = "BrelvoTestWindow";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    logged.clear();
    createResult = 0;
  }
  // A class with a window still open stays registered, and the next SetUp would then fail on the
  // taken name. Tests therefore destroy the windows they create.
  void TearDown() override { UnregisterClassA("BrelvoTestWindow", nullptr); }

  // Compares handle values only, so it also works for a window that is already destroyed. The
  // order of arrival is kept.
  std::vector<UINT> MessagesOf(HWND window) const {
    std::vector<UINT> messages;
    for (const Logged& entry : logged)
      if (entry.window == window) messages.push_back(entry.message);
    return messages;
  }
};

TEST_F(WindowManager, RegistrationRefusesIncompleteRecordsAndTakenNames) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = LoggingProc;
  windowClass.lpszClassName = "brelvotestwindow";  // names compare without case
  EXPECT_EQ(RegisterClassA(&windowClass), 0);
  // A built-in class takes its name as well, though no test registered it.
  windowClass.lpszClassName = "Button";
  EXPECT_EQ(RegisterClassA(&windowClass), 0);
  windowClass.lpszClassName = "Other";
  // The name is free this time, so the missing procedure is the only cause of the refusal.
  windowClass.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClassA(&windowClass), 0);
  EXPECT_EQ(RegisterClassA(nullptr), 0);
}

TEST_F(WindowManager, CreationPassesTheCreateRecordAndMessagesAreSynchronous) {
  int marker = 0;
  const HWND window = CreateWindowExA(0, "BrelvoTestWindow", "Host", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr,
                                      nullptr, nullptr, &marker);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&marker));
  EXPECT_EQ(SendMessageA(window, WM_USER, 40, 2), 42);
  char text[8];
  // The length returned leaves out the terminator: 4 for "Host" in a buffer of 8.
  EXPECT_EQ(GetWindowTextA(window, text, sizeof text), 4);
  EXPECT_STREQ(text, "Host");
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.left, 10);
  // The top at 20 plus the height of 200.
  EXPECT_EQ(rect.bottom, 220);
  EXPECT_TRUE(DestroyWindow(window));
}

TEST_F(WindowManager, TextIsCutToTheBufferAndAlwaysTerminated) {
  const HWND window = CreateWindowExA(0, "BrelvoTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(SetWindowTextA(window, "abcdef"));
  // Filled with x so that a missing terminator would show. Four bytes hold three characters and
  // the terminator, so "abcdef" is read as "abc".
  char text[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(GetWindowTextA(window, text, sizeof text), 3);
  EXPECT_STREQ(text, "abc");
  // The length is that of the whole stored text, whatever an earlier read had room for.
  EXPECT_EQ(GetWindowTextLengthA(window), 6);
  DestroyWindow(window);
}

TEST_F(WindowManager, ChildrenCarryTheirIdAndGoWithTheirParent) {
  const HWND parent = CreateWindowExA(0, "BrelvoTestWindow", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // For a child window the menu argument carries the control id, here 77.
  const HWND child = CreateWindowExA(0, "BrelvoTestWindow", "", WS_CHILD | WS_VISIBLE, 5, 6, 20, 10, parent,
                                     reinterpret_cast<HMENU>(77), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_EQ(GetDlgCtrlID(child), 77);
  EXPECT_EQ(GetDlgItem(parent, 77), child);

  // Drops the creation messages, so that entry 0 is the first message of the destruction.
  logged.clear();
  EXPECT_TRUE(DestroyWindow(parent));
  // The parent hears WM_DESTROY before its child; afterwards both handles are dead.
  ASSERT_GE(logged.size(), 2u);
  EXPECT_EQ(logged[0].window, parent);
  EXPECT_EQ(logged[0].message, static_cast<UINT>(WM_DESTROY));
  EXPECT_EQ(MessagesOf(child).front(), static_cast<UINT>(WM_DESTROY));
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  // A dead handle answers 0; a live window of this class would answer 1 + 1 = 2.
  EXPECT_EQ(SendMessageA(child, WM_USER, 1, 1), 0);
  EXPECT_FALSE(DestroyWindow(child));
}

TEST_F(WindowManager, RefusedCreationsGiveNoWindow) {
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // A child needs a live parent.
  EXPECT_EQ(CreateWindowExA(0, "BrelvoTestWindow", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // Set last, because it makes each later creation of this class fail until SetUp resets it.
  createResult = -1;
  EXPECT_EQ(CreateWindowExA(0, "BrelvoTestWindow", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // The refused window was destroyed again.
  ASSERT_FALSE(logged.empty());
  // WM_NCDESTROY is the last message a window gets, so finding it at the end shows that the
  // teardown ran through.
  EXPECT_EQ(logged.back().message, static_cast<UINT>(WM_NCDESTROY));
}

TEST_F(WindowManager, ClassInUseCannotBeUnregistered) {
  const HWND window = CreateWindowExA(0, "BrelvoTestWindow", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(UnregisterClassA("BrelvoTestWindow", nullptr));
  DestroyWindow(window);
  // Built-in classes cannot be removed, even with no window of theirs open here.
  EXPECT_FALSE(UnregisterClassA("Static", nullptr));
}

TEST_F(WindowManager, FocusMovesWithKillAndSetMessages) {
  const HWND first = CreateWindowExA(0, "BrelvoTestWindow", "", WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  const HWND second = CreateWindowExA(0, "BrelvoTestWindow", "", WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // Gives the focus a known start; the log is cleared next so that only the move to the second
  // window is counted.
  SetFocus(first);
  logged.clear();
  EXPECT_EQ(SetFocus(second), first);
  EXPECT_EQ(GetFocus(), second);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].window, first);
  EXPECT_EQ(logged[0].message, static_cast<UINT>(WM_KILLFOCUS));
  EXPECT_EQ(logged[1].window, second);
  EXPECT_EQ(logged[1].message, static_cast<UINT>(WM_SETFOCUS));

  // Disabling the focus window takes the focus away; a disabled window cannot take it.
  EXPECT_FALSE(EnableWindow(second, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  // Null could also mean that no window had the focus before, so the GetFocus below is what proves
  // the refusal.
  EXPECT_EQ(SetFocus(second), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(EnableWindow(second, TRUE));  // it was disabled
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST_F(WindowManager, EnableWindowSendsEnableOnlyOnAChange) {
  const HWND window = CreateWindowExA(0, "BrelvoTestWindow", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  logged.clear();
  // A new window is already enabled, so this changes nothing and sends nothing. Of the two
  // disabling calls below, only the first is a change.
  EnableWindow(window, TRUE);
  EXPECT_TRUE(MessagesOf(window).empty());
  EnableWindow(window, FALSE);
  EnableWindow(window, FALSE);
  EXPECT_EQ(MessagesOf(window), std::vector<UINT>{WM_ENABLE});
  EXPECT_FALSE(IsWindowEnabled(window));
  DestroyWindow(window);
}

TEST_F(WindowManager, CaptureEndsWithTheWindow) {
  const HWND window = CreateWindowExA(0, "BrelvoTestWindow", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  SetCapture(window);
  EXPECT_EQ(GetCapture(), window);
  DestroyWindow(window);
  // The handle is dead by now, so a capture that outlived the window would point at nothing.
  EXPECT_EQ(GetCapture(), nullptr);
}

// The screen is 1024 by 768, so the last positions are 1023 and 767. Each axis is limited on its
// own: (500, 5000) becomes (500, 767). The extreme integers check that limiting does not overflow.
TEST(Pointer, StopsAtTheEdgesOfTheScreen) {
  struct Case {
    POINT to;
    POINT at;
  };
  const Case cases[] = {
      {{10, 20}, {10, 20}},       {{-5, 20}, {0, 20}},          {{1024, 767}, {1023, 767}},
      {{500, 5000}, {500, 767}}, {{INT32_MIN, INT32_MAX}, {0, 767}},
  };
  for (const Case& c : cases) {
    AutomationMoveMouse(c.to);
    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, c.at.x) << c.to.x << "," << c.to.y;
    EXPECT_EQ(at.y, c.at.y) << c.to.x << "," << c.to.y;
  }
}

// Left and top belong to the rectangle, right and bottom do not: with 10, 20, 30, 40 the last
// point inside is (29, 39).
TEST(Rectangles, PointsOnTheRightAndBottomEdgesAreOutside) {
  const RECT rect{10, 20, 30, 40};
  struct Case {
    POINT point;
    BOOL inside;
  };
  const Case cases[] = {
      {{10, 20}, TRUE}, {{29, 39}, TRUE}, {{30, 25}, FALSE}, {{15, 40}, FALSE}, {{9, 25}, FALSE}, {{15, 19}, FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(PtInRect(&rect, c.point), c.inside) << c.point.x << "," << c.point.y;
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

// Resources of a made-up module: a cursor and a dialog.
const BYTE cursorPixels[32 * 32 / 2] = {};
// One bit a pixel makes 128 bytes; the pixels above take four bits each, 512 bytes.
const BYTE cursorMask[32 * 32 / 8] = {};
const CursorTemplate testCursor{32, 32, 3, 4, {}, cursorPixels, cursorMask};
const ResourceEntry testTable[] = {{RT_GROUP_CURSOR, 7, &testCursor}};

TEST(ModuleResources, CursorsLoadOncePerResourceAndGoWithTheirModule) {
  int anchor = 0;
  // The address of a local serves as a module handle that no other live object can share.
  const HINSTANCE module = reinterpret_cast<HINSTANCE>(&anchor);
  EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCE(7)), nullptr);
  ASSERT_TRUE(RegisterModuleResources(module, testTable, 1));
  const HCURSOR cursor = LoadCursorA(module, MAKEINTRESOURCE(7));
  ASSERT_NE(cursor, nullptr);
  // The second load gives the same handle, so callers may compare cursors by handle.
  EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCE(7)), cursor);
  EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCE(8)), nullptr);
  EXPECT_EQ(LoadCursorA(module, "named"), nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), cursor);

  // The pointer shape falls back to the arrow when its module goes.
  SetCursor(cursor);
  // Done while the module's cursor is the current one, which is the case that needs the fallback.
  UnregisterModuleResources(module);
  // SetCursor returns the shape it replaces, which is how the test reads the current one.
  EXPECT_EQ(SetCursor(nullptr), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(FindModuleResource(module, RT_GROUP_CURSOR, MAKEINTRESOURCE(7)), nullptr);
  EXPECT_FALSE(RegisterModuleResources(nullptr, testTable, 1));
}

}  // namespace
