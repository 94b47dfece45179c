#include "lock_wait.h"

#include <algorithm>

#include "portable_calls.h"

namespace {

// How long a wait goes unannounced: most waits are over by then.
constexpr DWORD kWaitWindowAfterMs = 700;
// How often the lock is tried again while messages are quiet.
constexpr DWORD kRetryEveryMs = 50;

constexpr wchar_t kWaitWindowClass[] = L"BrelvoLockWait";
constexpr wchar_t kWaitCaption[] = L"Brelvo";

// The window's words in the user's own language: Japanese for a Japanese UI,
// English for any other.
struct WaitWords {
  const wchar_t* text;
  const wchar_t* cancel;
  BYTE charset;
};
constexpr WaitWords kJapaneseWords{L"このフォルダーを使うほかの Brelvo の実行が終わるのを待っています:", L"キャンセル",
                                   SHIFTJIS_CHARSET};
constexpr WaitWords kEnglishWords{L"Waiting for another run of Brelvo using this folder to end:", L"Cancel",
                                  DEFAULT_CHARSET};

const WaitWords& WordsForUser() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? kJapaneseWords : kEnglishWords;
}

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

// The face and size of the filter's Configure dialog, at the screen's
// resolution, so that the wait window reads as the filter's own.
HFONT DialogFont(HDC screen, BYTE charset) {
  LOGFONTW font{};
  font.lfHeight = -MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 72);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = charset;
  lstrcpynW(font.lfFaceName, L"MS Shell Dlg", LF_FACESIZE);
  return CreateFontIndirectW(&font);
}

HWND AddChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, const RECT& place, int id,
              HFONT font) {
  const HWND child = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                     place.right - place.left, place.bottom - place.top, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), nullptr);
  if (child != nullptr && font != nullptr) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

// Where the parts go, in client pixels, all from the font's own measures (as
// dialog units are): the words wrapped at the width they need, up to half the
// screen; the folder on one line, cut in its middle only where it is longer.
struct WaitLayout {
  RECT text;
  RECT folder;
  RECT cancel;
  SIZE client;
};

SIZE TextExtent(HDC dc, const wchar_t* text, UINT flags, int width) {
  RECT bounds{0, 0, width, 0};
  DrawTextW(dc, text, -1, &bounds, flags | DT_CALCRECT | DT_NOPREFIX);
  return SIZE{bounds.right, bounds.bottom};
}

WaitLayout LayOut(HDC dc, const WaitWords& words, const wchar_t* folder) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE letters{};
  GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  const int unitX = (letters.cx / 26 + 1) / 2;  // as a dialog's base units
  const int unitY = metrics.tmHeight;
  const int marginX = MulDiv(7, unitX, 4);
  const int marginY = MulDiv(7, unitY, 8);
  const int gap = MulDiv(4, unitY, 8);
  const SIZE cancelText = TextExtent(dc, words.cancel, DT_SINGLELINE, 0);
  const SIZE button{std::max<LONG>(MulDiv(50, unitX, 4), cancelText.cx + MulDiv(8, unitX, 4)), MulDiv(14, unitY, 8)};
  const LONG widest = std::max(GetSystemMetrics(SM_CXSCREEN) / 2, MulDiv(160, unitX, 4));
  const SIZE oneLine = TextExtent(dc, words.text, DT_SINGLELINE, 0);
  const SIZE path = TextExtent(dc, folder, DT_SINGLELINE, 0);
  const LONG width = std::min(widest, std::max<LONG>({oneLine.cx, path.cx, button.cx, MulDiv(160, unitX, 4)}));
  const SIZE text = TextExtent(dc, words.text, DT_WORDBREAK, static_cast<int>(width));

  WaitLayout layout{};
  layout.text = RECT{marginX, marginY, marginX + width, marginY + text.cy};
  layout.folder = RECT{marginX, layout.text.bottom + gap, marginX + width, layout.text.bottom + gap + path.cy};
  layout.client = SIZE{2 * marginX + width, layout.folder.bottom + marginY + button.cy + marginY};
  layout.cancel = RECT{layout.client.cx - marginX - button.cx, layout.client.cy - marginY - button.cy,
                       layout.client.cx - marginX, layout.client.cy - marginY};
  return layout;
}

// Shown over owner (or the screen's middle) as a modal window is: it takes the
// focus, on Cancel, so that Esc cancels.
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

  const WaitWords& words = WordsForUser();
  const HDC screen = GetDC(nullptr);
  wait.font = DialogFont(screen, words.charset);
  const HGDIOBJ previous = SelectObject(screen, wait.font != nullptr ? wait.font : GetStockObject(DEFAULT_GUI_FONT));
  const WaitLayout layout = LayOut(screen, words, folder);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);

  constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  constexpr DWORD kExtendedStyle = WS_EX_DLGMODALFRAME;
  RECT frame{0, 0, layout.client.cx, layout.client.cy};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExtendedStyle);
  const LONG frameWidth = frame.right - frame.left;
  const LONG frameHeight = frame.bottom - frame.top;
  RECT area{};
  if (owner == nullptr || GetWindowRect(owner, &area) == FALSE) {
    area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  const LONG x = std::max<LONG>(0, area.left + (area.right - area.left - frameWidth) / 2);
  const LONG y = std::max<LONG>(0, area.top + (area.bottom - area.top - frameHeight) / 2);
  wait.window = CreateWindowExW(kExtendedStyle, kWaitWindowClass, kWaitCaption, kStyle, x, y, frameWidth,
                                frameHeight, owner, nullptr, ThisModule(), &wait);
  if (wait.window == nullptr) return;
  AddChild(wait.window, L"STATIC", words.text, SS_LEFT | SS_NOPREFIX, layout.text, -1, wait.font);
  AddChild(wait.window, L"STATIC", folder, SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, layout.folder, -1, wait.font);
  const HWND cancel = AddChild(wait.window, L"BUTTON", words.cancel, BS_DEFPUSHBUTTON | WS_TABSTOP, layout.cancel,
                               IDCANCEL, wait.font);
  ShowWindow(wait.window, SW_SHOW);
  SetForegroundWindow(wait.window);
  if (cancel != nullptr) SetFocus(cancel);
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
