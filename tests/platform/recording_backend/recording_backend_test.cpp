// The back-end seam end to end: a back-end library of the tests' own, loaded
// through the host's display session like the shipped one, is asked by the
// window manager for everything a shown back end answers, and what it answers
// is what the dialog procedure sees.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// The platform's declarations first: GLib's TRUE and FALSE macros must not
// reach their definitions.
#include "host/display/display_session.h"
#include "resource_tables.h"
#include "win32.h"
#include "window_backend.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
const DialogItemTemplate items[] = {
    {IDOK, "BUTTON", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 10, 40, 14},
};
const DialogTemplate dialog{"Recorded", WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
                            0,          0,
                            0,          100,
                            50,         "MS Shell Dlg",
                            8,          400,
                            0,          0,
                            items,      static_cast<WORD>(std::size(items))};
const ResourceEntry resources[] = {{RT_DIALOG, 300, &dialog}};

// What the procedure learnt when OK was pressed.
struct Seen {
  SHORT shift = 0;
  POINT pointer{};
  int answer = 0;
  RECT place{};
} seen;

INT_PTR AskingProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND || LOWORD(wParam) != IDOK) return message == WM_INITDIALOG ? TRUE : FALSE;
  SetCapture(window);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  ReleaseCapture();
  seen.shift = GetKeyState(VK_SHIFT);
  GetCursorPos(&seen.pointer);
  seen.answer = MessageBoxA(window, "Proceed?", "Recording", MB_OK | MB_ICONINFORMATION);
  GetWindowRect(window, &seen.place);
  return EndDialog(window, 7);
}

HINSTANCE Module() {
  static int anchor;
  return reinterpret_cast<HINSTANCE>(&anchor);
}

std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text != nullptr ? text : "");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether expected occurs in calls in this order, other calls between them.
testing::AssertionResult InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& expected) {
  std::size_t at = 0;
  for (const std::string& call : calls)
    if (at < expected.size() && call == expected[at]) ++at;
  if (at == expected.size()) return testing::AssertionSuccess();
  std::string all;
  for (const std::string& call : calls) all += "  " + call + "\n";
  return testing::AssertionFailure() << "missing or out of order: " << expected[at] << "\ncalls:\n" << all;
}

TEST(RecordingBackEnd, TheWindowManagerAsksTheLoadedBackEndAndTheDialogSeesItsAnswers) {
  // The host loads a back end only with a display named; this one needs none.
  setenv("DISPLAY", ":recording", 1);
  DisplaySession session;
  std::string why;
  ASSERT_EQ(OpenDisplaySession(RECORDING_BACKEND_FILE, session, why), 1) << why;
  EXPECT_STREQ(session.backend->name, "recording");
  const auto recorded = reinterpret_cast<const char* (*)()>(dlsym(session.library, "RecordedBackendCalls"));
  ASSERT_NE(recorded, nullptr);

  EXPECT_STREQ(ActiveWindowBackend().name, "headless");
  ShowDialogsOnDisplay(session);
  EXPECT_STREQ(ActiveWindowBackend().name, "recording");

  ASSERT_TRUE(RegisterModuleResources(Module(), resources, std::size(resources)));
  EXPECT_EQ(DialogBoxParamA(Module(), MAKEINTRESOURCE(300), nullptr, AskingProc, 0), 7);
  UnregisterModuleResources(Module());
  SelectWindowBackend(nullptr);

  const std::vector<std::string> calls = Lines(recorded());
  EXPECT_TRUE(InOrder(calls, {"open display", "base units MS Shell Dlg 8", "screen size", "created Recorded",
                              "created OK", "modal loop Recorded", "capture Recorded", "cursor", "capture none",
                              "key 16", "pointer", "message box Recording: Proceed?", "ended Recorded"}));
  EXPECT_TRUE(InOrder(calls, {"ended Recorded", "destroyed OK"}));
  EXPECT_TRUE(InOrder(calls, {"ended Recorded", "destroyed Recorded"}));

  EXPECT_LT(seen.shift, 0) << "Shift is down on the back end's keyboard";
  EXPECT_EQ(seen.pointer.x, 123);
  EXPECT_EQ(seen.pointer.y, 45);
  EXPECT_EQ(seen.answer, IDCANCEL);
  // 100 x 50 dialog units at the back end's 8 x 16 base units, plus the frame,
  // centred on its 1600 x 1200 screen; no place of its own, so the window
  // manager's holds.
  EXPECT_EQ(seen.place.right - seen.place.left, 200 + 2 * kFrameWidth);
  EXPECT_EQ(seen.place.bottom - seen.place.top, 100 + 2 * kFrameWidth + kCaptionHeight);
  EXPECT_NEAR((seen.place.left + seen.place.right) / 2, 800, 1);
  EXPECT_NEAR((seen.place.top + seen.place.bottom) / 2, 600, 1);
}

TEST(RecordingBackEnd, TheSheetReachesTheBackEndAsRgbRows) {
  setenv("DISPLAY", ":recording", 1);
  DisplaySession session;
  std::string why;
  ASSERT_EQ(OpenDisplaySession(RECORDING_BACKEND_FILE, session, why), 1) << why;
  const auto recorded = reinterpret_cast<const char* (*)()>(dlsym(session.library, "RecordedBackendCalls"));
  ASSERT_NE(recorded, nullptr);

  RgbPicture picture{5, 3, {}};
  for (int i = 0; i < 5 * 3; ++i) picture.rgb.insert(picture.rgb.end(), {10, 20, 30});
  std::string error;
  const std::string path = "recording-sheet.png";
  EXPECT_EQ(ShowSheetWindow(session, picture, path, 1, "a sheet", error), 1) << error;
  const std::string whole = std::filesystem::absolute(path).string();
  EXPECT_TRUE(InOrder(Lines(recorded()), {"picture 5x3 first 10,20,30 recording-sheet.png - Brelvo module 1 at " + whole}));
}

}  // namespace
