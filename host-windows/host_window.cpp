/*
 * Runs the host's main window, through which a filter hands back its sheet and a timer keeps the
 * dialog player going. The caller's HostWindowState travels through the creation parameter into
 * the window's user data, where later messages find it. Both paths write their results into that
 * state, so it must outlive the window.
 */
#include "host-windows/host_window.h"

#include "host-windows/sheet_writer.h"
#include "interface/host_interface.h"

namespace {

constexpr UINT_PTR kPlayerTimer = 1;
constexpr UINT kPlayerTickMs = 20;

HostWindowState* StateOf(HWND window) {
  return reinterpret_cast<HostWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void TakeSheet(HWND window, SheetDelivery& delivery) {
  ++delivery.commandsReceived;
  // Counted even when taking the sheet fails; written is reset so that an earlier success does not
  // hide a later failure.
  delivery.written = 0;
  if (OpenClipboard(window) == FALSE) {
    delivery.error = "the clipboard could not be opened to take the sheet";
    return;
  }
  // The clipboard owns this bitmap: it is not deleted here, and it is written out before the
  // clipboard is closed.
  const HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  if (bitmap == nullptr) {
    delivery.error = "the filter sent its command, but there is no bitmap on the clipboard";
  } else {
    delivery.written =
        WriteSheetFile(bitmap, delivery.sheetPath, delivery.format, delivery.width, delivery.height, delivery.error);
  }
  CloseClipboard();
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    SetTimer(window, kPlayerTimer, kPlayerTickMs, nullptr);
    return 0;
  }
  // Null for messages that arrive before WM_CREATE, such as WM_NCCREATE; those go to the default
  // procedure.
  HostWindowState* state = StateOf(window);
  if (state != nullptr && message == WM_COMMAND && LOWORD(wParam) == kHostCommandTakeSheet) {
    TakeSheet(window, state->delivery);
    return 0;
  }
  if (state != nullptr && message == WM_TIMER && wParam == kPlayerTimer) {
    // If a click sent from here runs a message loop, another tick can arrive before this call
    // returns.
    TickDialogPlayer(state->player);
    return 0;
  }
  if (message == WM_DESTROY) KillTimer(window, kPlayerTimer);
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND CreateHostWindow(const std::string& title, HostWindowState* state) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = HostWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  windowClass.lpszClassName = kHostWindowClass;
  if (RegisterClassW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  // The literal must name the class registered above, or creation fails. The narrow call suits the
  // narrow title.
  const HWND window = CreateWindowExA(0, "BrelvoHostMain", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                      nullptr, nullptr, windowClass.hInstance, state);
  if (window != nullptr) ShowWindow(window, SW_SHOWNORMAL);
  return window;
}

void DestroyHostWindow(HWND window) {
  if (window != nullptr) DestroyWindow(window);
}
