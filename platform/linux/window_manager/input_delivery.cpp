// User input turned into messages.
#include "input_delivery.h"

#include "input_state.h"
#include "window_manager.h"

namespace {

// Held buttons, remembered between calls: DeliverMouseButton writes them and MouseKeyFlags reads
// them, so a later move or wheel message still reports a button that is down.
bool leftDown = false;
bool rightDown = false;
bool middleDown = false;

// Each coordinate is narrowed as a signed 16-bit value, so a point left of or above the client
// origin survives: x = -5 travels as 0xFFFB and reads back as -5 when sign-extended.
LPARAM PackPoint(POINT point) {
  return MAKELPARAM(static_cast<WORD>(static_cast<std::int16_t>(point.x)),
                    static_cast<WORD>(static_cast<std::int16_t>(point.y)));
}

// Finds the deepest control under the point, taking the first match in child order. A skipped
// control takes its whole subtree with it, while later siblings are still tried. Null means the
// point belongs to `parent` itself.
HWND ChildAt(HWND parent, POINT screen) {
  const WindowRecord* record = FindWindowRecord(parent);
  if (record == nullptr) return nullptr;
  for (const HWND child : record->children) {
    const WindowRecord* control = FindWindowRecord(child);
    if (control == nullptr || !(control->style & WS_VISIBLE)) continue;
    const RECT area = ScreenRect(*control);
    if (!PtInRect(&area, screen)) continue;
    // Disabled and see-through controls leave the input to their parent.
    if ((control->style & WS_DISABLED) || IsMouseTransparent(*control)) continue;
    const HWND deeper = ChildAt(child, screen);
    return deeper ? deeper : child;
  }
  return nullptr;
}

// `screen` is a copy, so the caller's point stays in screen coordinates.
LPARAM ClientPoint(HWND window, POINT screen) {
  ScreenToClient(window, &screen);
  return PackPoint(screen);
}

WPARAM ShiftFlag(bool shift) { return shift ? MK_SHIFT : 0; }

}  // namespace

WPARAM MouseKeyFlags() {
  return (leftDown ? MK_LBUTTON : 0) | (rightDown ? MK_RBUTTON : 0) | (middleDown ? MK_MBUTTON : 0);
}

// Capture wins outright, wherever the pointer is. Without it, a disabled top-level window gives no
// target at all, even over an enabled child.
HWND MouseTarget(POINT screen) {
  if (const HWND capture = GetCapture(); capture != nullptr) return capture;
  const HWND top = TopLevelWindowAt(screen);
  if (top == nullptr || !IsWindowEnabled(top)) return nullptr;
  const HWND child = ChildAt(top, screen);
  return child ? child : top;
}

int DeliverMouseMove(POINT screen) {
  // The pointer never leaves the screen.
  int width = 0;
  int height = 0;
  ScreenSize(&width, &height);
  // Clamped to the last pixel: on a screen 1920 wide, 2000 becomes 1919 and -3 becomes 0.
  screen.x = screen.x < 0 ? 0 : screen.x >= width ? width - 1 : screen.x;
  screen.y = screen.y < 0 ? 0 : screen.y >= height ? height - 1 : screen.y;
  // Stored before the target is looked up, so the position changes even when nothing receives the
  // move.
  SetPointerPosition(screen);
  const HWND target = MouseTarget(screen);
  if (target == nullptr) return 0;
  if (GetCapture() == nullptr) SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(1, WM_MOUSEMOVE));
  // The WM_SETCURSOR handler may have destroyed the target.
  if (!IsWindow(target)) return 0;
  SendMessageA(target, WM_MOUSEMOVE, MouseKeyFlags(), ClientPoint(target, screen));
  return 1;
}

// The click lands at the current pointer position, so a move to the spot has to be delivered
// first.
int DeliverMouseButton(MouseButton button, bool down) {
  POINT screen{};
  GetCursorPos(&screen);
  // The state changes before the message is built: a left press carries MK_LBUTTON and its release
  // no longer does. It also changes when there is no target, so a release is never missed.
  bool* state = button == MouseButton::left ? &leftDown : button == MouseButton::right ? &rightDown : &middleDown;
  *state = down;
  const HWND target = MouseTarget(screen);
  if (target == nullptr) return 0;
  UINT message = 0;
  switch (button) {
    case MouseButton::left: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case MouseButton::right: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case MouseButton::middle: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
  }
  if (down && GetCapture() == nullptr)
    SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(1, static_cast<WORD>(message)));
  if (!IsWindow(target)) return 0;
  SendMessageA(target, message, MouseKeyFlags(), ClientPoint(target, screen));
  return 1;
}

// The wheel goes to the focus window, not to the one under the pointer, and to the active modal
// dialog when nothing has the focus.
int DeliverWheel(int delta, bool shift) {
  HWND target = GetFocus();
  if (target == nullptr) target = ActiveModalDialog();
  if (target == nullptr) return 0;
  POINT screen{};
  GetCursorPos(&screen);
  // The delta sits in the high word as a signed value: -120 becomes 0xFF88.
  const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(MouseKeyFlags() | ShiftFlag(shift)),
                                   static_cast<WORD>(static_cast<std::int16_t>(delta)));
  // Unlike the other mouse messages, this one carries screen coordinates.
  SendMessageA(target, WM_MOUSEWHEEL, wParam, PackPoint(screen));
  return 1;
}

int DeliverKey(HWND dialog, UserKey key) {
  const WindowRecord* record = FindWindowRecord(dialog);
  if (record == nullptr || record->kind != ControlKind::dialog) return 0;
  if (key == UserKey::space) {
    const WindowRecord* focus = FindWindowRecord(GetFocus());
    // Group boxes share the button kind but cannot be clicked; only an enabled button directly in
    // this dialog reacts to space.
    if (focus == nullptr || focus->parent != dialog || focus->kind != ControlKind::button ||
        (focus->style & BS_TYPEMASK) == BS_GROUPBOX || (focus->style & WS_DISABLED))
      return 0;
    SendMessageA(focus->handle, BM_CLICK, 0, 0);
    return 1;
  }
  // Any key other than space and enter ends up as a cancel command.
  int id = IDCANCEL;
  if (key == UserKey::enter) {
    id = IDOK;
    const WindowRecord* focus = FindWindowRecord(GetFocus());
    const auto isPushButton = [](const WindowRecord& control) {
      const DWORD type = control.style & BS_TYPEMASK;
      return control.kind == ControlKind::button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    };
    // A focused push button beats the default one: enter on a focused Cancel sends IDCANCEL even
    // if OK is the default.
    if (focus != nullptr && focus->parent == dialog && isPushButton(*focus)) {
      id = focus->id;
    } else {
      // The first default button in child order supplies the id; with none, IDOK stays.
      for (const HWND child : record->children) {
        const WindowRecord* control = FindWindowRecord(child);
        if (control != nullptr && control->kind == ControlKind::button &&
            (control->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
          id = control->id;
          break;
        }
      }
    }
  }
  const HWND button = GetDlgItem(dialog, id);
  // A disabled button swallows the key, but a missing one does not: the dialog then gets the
  // command with a null control handle.
  if (button != nullptr && !IsWindowEnabled(button)) return 0;
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return 1;
}

// A result of 1 means that WM_CLOSE was sent, not that the window closed.
int DeliverClose(HWND window) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || (record->style & WS_CHILD) || !IsWindowReachable(*record)) return 0;
  SendMessageA(window, WM_CLOSE, 0, 0);
  return 1;
}

// Only the parent is told; the bar's own position is not changed here.
int DeliverScrollAction(HWND bar, WORD code, int thumb) {
  const WindowRecord* record = FindWindowRecord(bar);
  if (record == nullptr || record->kind != ControlKind::scrollBar || !IsWindowReachable(*record)) return 0;
  const HWND parent = NotifyParent(*record);
  if (parent == nullptr) return 0;
  const UINT message = (record->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
    // The thumb can only be dragged within the bar's range.
    const ScrollState& state = record->scroll;
    // The highest thumb position leaves the last page in view: maximum 100 with page 10 gives 91.
    // The minimum is applied last, so it wins when the page is larger than the range.
    int top = state.maximum;
    if (state.page > 1) top -= static_cast<int>(state.page) - 1;
    if (thumb > top) thumb = top;
    if (thumb < state.minimum) thumb = state.minimum;
  }
  SendMessageA(parent, message, MAKEWPARAM(code, static_cast<WORD>(thumb)), reinterpret_cast<LPARAM>(bar));
  return 1;
}

int DeliverListPick(HWND list, int index) {
  WindowRecord* record = FindWindowRecord(list);
  if (record == nullptr || record->kind != ControlKind::comboBox || !IsWindowReachable(*record)) return 0;
  if (index < 0 || index >= static_cast<int>(record->items.size())) return 0;
  SetFocus(list);
  // Focus and selection messages run handlers that may destroy the list, so the record is looked
  // up again after each of them.
  if ((record = FindWindowRecord(list)) == nullptr) return 0;
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if ((record = FindWindowRecord(list)) == nullptr) return 0;
  // CB_SETCURSEL does not notify the parent, so the change a user's pick would cause is announced
  // here.
  NotifyCommand(*record, CBN_SELCHANGE);
  return 1;
}

int DeliverFocus(HWND control) {
  const WindowRecord* record = FindWindowRecord(control);
  if (record == nullptr || !IsWindowReachable(*record)) return 0;
  if (GetFocus() != control) SetFocus(control);
  return 1;
}

// Sends one WM_CHAR per byte, so a multi-byte character arrives in pieces. Typing stops once a
// handler moves the focus or destroys the target, and the result is still 1.
int DeliverTyping(HWND target, const char* text) {
  const WindowRecord* record = FindWindowRecord(target);
  if (record == nullptr || text == nullptr || !IsWindowReachable(*record)) return 0;
  SetFocus(target);
  for (const char* at = text; *at != '\0' && GetFocus() == target; ++at)
    SendMessageA(target, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*at)), 1);
  return 1;
}
