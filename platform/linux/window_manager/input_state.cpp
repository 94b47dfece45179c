// Keyboard focus, enabled state, mouse capture, the pointer and its shape, and
// window geometry.
#include "input_state.h"

#include "window_manager.h"

namespace {

// These handles may outlive their windows, so GetFocus and GetCapture look up the record each time
// and report a vanished window as null.
HWND focusWindow = nullptr;
HWND captureWindow = nullptr;
// Used only when the back end reports no pointer position of its own.
POINT cursorPosition{0, 0};
HCURSOR currentCursor = nullptr;

// The system arrow: a handle that no resource load can return.
struct SystemCursor__ {
  int unused;
};
SystemCursor__ arrowCursor{0};

}  // namespace

HCURSOR ArrowCursor() { return reinterpret_cast<HCURSOR>(&arrowCursor); }

HCURSOR CurrentCursor() { return currentCursor ? currentCursor : ArrowCursor(); }

// Returns the stored handle as it was, which is null before the first change, whereas
// CurrentCursor turns null into the arrow. The back end hears only of real changes.
HCURSOR ChangeCursor(HCURSOR cursor) {
  const HCURSOR previous = currentCursor;
  if (cursor != currentCursor) {
    currentCursor = cursor;
    ActiveWindowBackend().cursorChanged(cursor);
  }
  return previous;
}

HCURSOR SetCursor(HCURSOR cursor) { return ChangeCursor(cursor); }

void SetPointerPosition(POINT screen) { cursorPosition = screen; }

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  if (ActiveWindowBackend().pointerPosition(point)) return TRUE;
  *point = cursorPosition;
  return TRUE;
}

namespace {

// Whether `window` is `ancestor` or lies inside it, child within child.
bool IsWithin(HWND window, HWND ancestor) {
  for (HWND at = window; at != nullptr; at = GetParent(at)) {
    if (at == ancestor) return true;
    const WindowRecord* record = FindWindowRecord(at);
    // The walk ends at the first window without WS_CHILD, so a top-level window lies within
    // nothing but itself.
    if (record == nullptr || !(record->style & WS_CHILD)) return false;
  }
  return false;
}

}  // namespace

// Must run while the records still exist, because IsWithin climbs through them. It sends no
// messages and does not tell the back end.
void ForgetInputOf(HWND window) {
  // The window and its children lose focus and capture before they go.
  if (IsWithin(focusWindow, window)) focusWindow = nullptr;
  if (IsWithin(captureWindow, window)) captureWindow = nullptr;
}

HWND GetFocus() { return FindWindowRecord(focusWindow) ? focusWindow : nullptr; }

// Null clears the focus. An unknown or disabled window is refused with null and the focus stays
// where it was.
HWND SetFocus(HWND window) {
  const HWND previous = GetFocus();
  if (window != nullptr) {
    const WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || (record->style & WS_DISABLED)) return nullptr;
  }
  if (window == previous) return previous;
  // Switched before any message goes out, so a WM_KILLFOCUS handler that calls GetFocus already
  // sees the new window.
  focusWindow = window;
  if (previous != nullptr) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The WM_KILLFOCUS handler may have moved the focus on or destroyed `window`; WM_SETFOCUS would
  // then be out of date.
  if (window != nullptr && focusWindow == window)
    SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  if (previous != nullptr) ActiveWindowBackend().windowChanged(previous);
  if (window != nullptr) ActiveWindowBackend().windowChanged(window);
  return previous;
}

// Returns whether the window was disabled before the call, not whether the call succeeded; an
// unknown window also gives FALSE.
BOOL EnableWindow(HWND window, BOOL enable) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return FALSE;
  const BOOL wasDisabled = (record->style & WS_DISABLED) ? TRUE : FALSE;
  // Nothing to do if the state already matches: enabling an enabled window compares true with true
  // and sends no WM_ENABLE.
  if ((enable != FALSE) == !wasDisabled) return wasDisabled;
  if (enable) {
    record->style &= ~WS_DISABLED;
  } else {
    record->style |= WS_DISABLED;
    // Only the window's own focus and capture are dropped; a child that holds either keeps it.
    if (GetFocus() == window) SetFocus(nullptr);
    if (captureWindow == window) ReleaseCapture();
  }
  ActiveWindowBackend().windowChanged(window);
  SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

// Looks at the window's own style only, so a child of a disabled parent can still count as
// enabled.
BOOL IsWindowEnabled(HWND window) {
  const WindowRecord* record = FindWindowRecord(window);
  return record && !(record->style & WS_DISABLED) ? TRUE : FALSE;
}

// Every window from this one up to its top-level window must be visible; a chain that breaks off
// before reaching one gives FALSE.
BOOL IsWindowVisible(HWND window) {
  for (const WindowRecord* record = FindWindowRecord(window); record != nullptr;
       record = FindWindowRecord(record->parent)) {
    if (!(record->style & WS_VISIBLE)) return FALSE;
    if (!(record->style & WS_CHILD)) return TRUE;
  }
  return FALSE;
}

HWND GetCapture() { return FindWindowRecord(captureWindow) ? captureWindow : nullptr; }

// An unknown window leaves the capture untouched. Otherwise the new holder is stored first, so the
// old one sees it through GetCapture while handling WM_CAPTURECHANGED.
HWND SetCapture(HWND window) {
  const HWND previous = GetCapture();
  if (FindWindowRecord(window) == nullptr) return previous;
  captureWindow = window;
  if (previous != window) ActiveWindowBackend().captureChanged(window);
  if (previous != nullptr && previous != window)
    SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return previous;
}

BOOL ReleaseCapture() {
  const HWND previous = GetCapture();
  // Cleared before the notifications, so a handler that calls ReleaseCapture again finds no holder
  // and the messages do not repeat.
  captureWindow = nullptr;
  if (previous != nullptr) ActiveWindowBackend().captureChanged(nullptr);
  if (previous != nullptr) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || rect == nullptr) return FALSE;
  *rect = ScreenRect(*record);
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || rect == nullptr) return FALSE;
  // The client area is the window's own rectangle less its nominal frame,
  // wherever the window is and whatever frame a real screen gives it.
  int width = record->rect.right - record->rect.left;
  int height = record->rect.bottom - record->rect.top;
  // WS_CAPTION is made of two style bits, so the whole mask is compared; a window with just a
  // border keeps its full size.
  if (!(record->style & WS_CHILD) && (record->style & WS_CAPTION) == WS_CAPTION) {
    width -= 2 * kFrameWidth;
    height -= 2 * kFrameWidth + kCaptionHeight;
  }
  *rect = RECT{0, 0, width > 0 ? width : 0, height > 0 ? height : 0};
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || point == nullptr) return FALSE;
  const POINT origin = ClientOriginOnScreen(*record);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

// The inverse of ClientToScreen: with the origin at (100, 50), screen point (130, 45) becomes (30,
// -5).
BOOL ScreenToClient(HWND window, POINT* point) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || point == nullptr) return FALSE;
  const POINT origin = ClientOriginOnScreen(*record);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

// The right and bottom edges lie outside: a span from 0 to 10 holds 9 but not 10, so adjoining
// controls never share a pixel.
BOOL PtInRect(const RECT* rect, POINT point) {
  if (rect == nullptr) return FALSE;
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom ? TRUE
                                                                                                          : FALSE;
}
