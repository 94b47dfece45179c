#include "lock_wait.h"

#include "portable_calls.h"

namespace {

// How long a wait goes unannounced: most waits are over by then.
constexpr DWORD kWaitWindowAfterMs = 700;
// How often the lock is tried again while messages are quiet.
constexpr DWORD kRetryEveryMs = 50;

constexpr wchar_t kWaitWindowClass[] = L"BrelvoLockWait";
constexpr wchar_t kWaitCaption[] = L"Brelvo";
constexpr wchar_t kWaitText[] = L"Waiting for another run of Brelvo using this folder to end:";
constexpr int kWaitWidth = 420;
constexpr int kWaitHeight = 150;

struct WaitWindow {
  HWND window = nullptr;
  HFONT font = nullptr;
  bool classRegistered = false;
  bool shown = false;  // the window was made, or tried
  bool cancelled = false;
};

LRESULT CALLBACK WaitWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* wait = reinterpret_cast<WaitWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (wait != nullptr && ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || message == WM_CLOSE)) {
    wait->cancelled = true;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HINSTANCE ThisModule() { return ModuleOfAddress(reinterpret_cast<const void*>(&WaitWindowProc)); }

// The font of message boxes, which holds the user's own script.
HFONT MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0) == FALSE) {
    // Windows XP knows the record without its last field.
    metrics.cbSize = sizeof metrics - sizeof metrics.iPaddedBorderWidth;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0) == FALSE) return nullptr;
  }
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

HWND AddChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width,
              int height, int id, HFONT font) {
  const HWND child = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), nullptr);
  if (child != nullptr && font != nullptr) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

// Shown over owner (or the screen's middle), without taking the focus from
// whatever has it.
void ShowWaitWindow(WaitWindow& wait, HWND owner, const wchar_t* folder) {
  wait.shown = true;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WaitWindowProc;
  windowClass.hInstance = ThisModule();
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWaitWindowClass;
  wait.classRegistered = RegisterClassW(&windowClass) != 0;
  if (!wait.classRegistered) return;

  RECT area{};
  if (owner == nullptr || GetWindowRect(owner, &area) == FALSE) {
    area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  const int x = area.left + (area.right - area.left - kWaitWidth) / 2;
  const int y = area.top + (area.bottom - area.top - kWaitHeight) / 2;
  wait.window = CreateWindowExW(WS_EX_DLGMODALFRAME, kWaitWindowClass, kWaitCaption,
                                WS_POPUP | WS_CAPTION | WS_SYSMENU, x < 0 ? 0 : x, y < 0 ? 0 : y, kWaitWidth,
                                kWaitHeight, owner, nullptr, ThisModule(), &wait);
  if (wait.window == nullptr) return;
  wait.font = MessageFont();
  RECT client{};
  GetClientRect(wait.window, &client);
  const int width = client.right - 24;
  AddChild(wait.window, L"STATIC", kWaitText, SS_LEFT | SS_NOPREFIX, 12, 12, width, 20, -1, wait.font);
  AddChild(wait.window, L"STATIC", folder, SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 12, 36, width, 20, -1,
           wait.font);
  AddChild(wait.window, L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, client.right - 100, client.bottom - 38, 88,
           26, IDCANCEL, wait.font);
  ShowWindow(wait.window, SW_SHOWNOACTIVATE);
  UpdateWindow(wait.window);
}

void CloseWaitWindow(WaitWindow& wait) {
  if (wait.window != nullptr) DestroyWindow(wait.window);
  if (wait.font != nullptr) DeleteObject(wait.font);
  // The class names a procedure in this module, which may be unloaded and
  // loaded elsewhere before the next wait.
  if (wait.classRegistered) UnregisterClassW(kWaitWindowClass, ThisModule());
  wait = WaitWindow{};
}

// Dispatches what has come for the thread's windows. Returns false once the
// thread is asked to quit (the message is put back for its own loop).
bool DispatchWaitingMessages(const WaitWindow& wait) {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (wait.window != nullptr && IsDialogMessageW(wait.window, &message) != FALSE) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

bool TryLock(HANDLE file, DWORD* error) {
  OVERLAPPED whole{};
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) != FALSE) {
    return true;
  }
  *error = GetLastError();
  return false;
}

}  // namespace

LockWaitEnd WaitForFileLock(HANDLE file, const wchar_t* folder, DWORD* error) {
  *error = ERROR_SUCCESS;
  if (TryLock(file, error)) return LockWaitEnd::locked;
  if (*error != ERROR_LOCK_VIOLATION && *error != ERROR_IO_PENDING) return LockWaitEnd::failed;

  // As a modal window does: the owner takes no input until the wait is over,
  // so no second run can start from it meanwhile; it still answers messages.
  const HWND owner = GetActiveWindow();
  const bool ownerWasEnabled = owner != nullptr && EnableWindow(owner, FALSE) == FALSE;
  WaitWindow wait;
  const DWORD start = GetTickCount();
  LockWaitEnd end = LockWaitEnd::cancelled;
  for (;;) {
    if (TryLock(file, error)) {
      end = LockWaitEnd::locked;
      break;
    }
    if (*error != ERROR_LOCK_VIOLATION && *error != ERROR_IO_PENDING) {
      end = LockWaitEnd::failed;
      break;
    }
    if (!wait.shown && GetTickCount() - start >= kWaitWindowAfterMs) {
      ShowWaitWindow(wait, owner, folder);
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, kRetryEveryMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (!DispatchWaitingMessages(wait) || wait.cancelled) break;
  }
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  CloseWaitWindow(wait);
  return end;
}
