// Push buttons, check boxes, radio buttons and group boxes.
#include "window_backend.h"
#include "window_manager.h"

namespace {

// Turns mouse and BM_* messages into button state and BN_CLICKED notifications. A press takes the
// focus, marks the record pressed and captures the mouse; a release inside the client area then
// goes to Click, which updates the automatic kinds and notifies the parent. BM_CLICK takes the
// same path by sending both messages. Focus changes and back end calls can run other code, so the
// record is looked up again before it is used after SetFocus and before the notification.
DWORD ButtonType(const WindowRecord& record) { return record.style & BS_TYPEMASK; }

// Clears the other automatic radio buttons of the group: the siblings from the
// nearest WS_GROUP at or before the button up to the next WS_GROUP.
void ClearRadioGroup(const WindowRecord& button) {
  const WindowRecord* parent = FindWindowRecord(button.parent);
  if (parent == nullptr) return;
  // A copy, so the indices below hold even if the parent's list changes during the back end calls.
  const std::vector<HWND> siblings = parent->children;
  std::size_t self = 0;
  while (self < siblings.size() && siblings[self] != button.handle) ++self;
  if (self == siblings.size()) return;
  std::size_t first = self;
  // The walk starts at the button itself, so one that carries WS_GROUP begins its own group;
  // without any WS_GROUP it ends at the first sibling.
  while (first > 0) {
    const WindowRecord* at = FindWindowRecord(siblings[first]);
    if (at != nullptr && (at->style & WS_GROUP)) break;
    --first;
  }
  for (std::size_t i = first; i < siblings.size(); ++i) {
    WindowRecord* other = FindWindowRecord(siblings[i]);
    if (other == nullptr) continue;
    // Only a WS_GROUP after the button ends the group, as the one at first opens it. With WS_GROUP
    // on siblings 0 and 3 and a click on 2, siblings 0 and 1 are cleared.
    if (i > self && (other->style & WS_GROUP)) break;
    if (i == self || other->kind != ControlKind::button || ButtonType(*other) != BS_AUTORADIOBUTTON) continue;
    if (other->check != static_cast<int>(BST_UNCHECKED)) {
      other->check = BST_UNCHECKED;
      ActiveWindowBackend().windowChanged(other->handle);
    }
  }
}

// What a completed click does: the automatic kinds change their own state, then
// the parent hears BN_CLICKED.
void Click(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return;
  switch (ButtonType(*record)) {
    case BS_GROUPBOX:
      return;
    case BS_AUTOCHECKBOX:
      // An indeterminate state also becomes checked here, since only BST_CHECKED turns to
      // unchecked.
      record->check = record->check == static_cast<int>(BST_CHECKED) ? BST_UNCHECKED : BST_CHECKED;
      ActiveWindowBackend().windowChanged(window);
      break;
    case BS_AUTO3STATE:
      // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
      record->check = (record->check + 1) % 3;
      ActiveWindowBackend().windowChanged(window);
      break;
    case BS_AUTORADIOBUTTON:
      record->check = BST_CHECKED;
      ActiveWindowBackend().windowChanged(window);
      ClearRadioGroup(*record);
      break;
    // Push buttons and the non-automatic kinds keep their state; the parent decides what the click
    // changes.
    default:
      break;
  }
  if ((record = FindWindowRecord(window)) != nullptr) NotifyCommand(*record, BN_CLICKED);
}

}  // namespace

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  switch (message) {
    case BM_GETCHECK:
      return record->check;
    case BM_SETCHECK: {
      const DWORD type = ButtonType(*record);
      const bool threeState = type == BS_3STATE || type == BS_AUTO3STATE;
      int state = static_cast<int>(wParam);
      // Any nonzero value the button cannot show counts as checked: 2 on a two-state button
      // becomes 1, and so does 7 on any kind. Neither the radio group nor the parent is told.
      if (state < 0 || state > 2 || (state == 2 && !threeState)) state = state == 0 ? 0 : 1;
      if (record->check != state) {
        record->check = state;
        ActiveWindowBackend().windowChanged(window);
      }
      return 0;
    }
    case BM_CLICK:
      // Press and release at the button's top-left corner, as a user's click.
      if (record->style & WS_DISABLED) return 0;
      SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageA(window, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      if ((record->style & WS_DISABLED) || ButtonType(*record) == BS_GROUPBOX) return 0;
      SetFocus(window);
      // Focus handlers may have destroyed the window, which leaves the old pointer unusable.
      if ((record = FindWindowRecord(window)) == nullptr) return 0;
      record->pressed = true;
      SetCapture(window);
      return 0;
    case WM_LBUTTONUP: {
      if (!record->pressed) return 0;
      // Cleared before the capture is released and the click runs, so a nested release message
      // cannot click twice.
      record->pressed = false;
      if (GetCapture() == window) ReleaseCapture();
      // Capture also brings releases from outside the button, where coordinates can be negative: a
      // low word of 0xFFFF is x = -1, which PtInRect rejects.
      POINT at{static_cast<std::int16_t>(LOWORD(static_cast<WPARAM>(lParam))),
               static_cast<std::int16_t>(HIWORD(static_cast<WPARAM>(lParam)))};
      RECT client{};
      GetClientRect(window, &client);
      if (PtInRect(&client, at)) Click(window);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture to another window cancels the press, so a later release does not click.
      if (reinterpret_cast<HWND>(lParam) != window) record->pressed = false;
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

bool IsMouseTransparent(const WindowRecord& record) {
  // Static texts take the mouse only with SS_NOTIFY; group boxes let it through to what they
  // surround.
  if (record.kind == ControlKind::staticText) return !(record.style & SS_NOTIFY);
  if (record.kind == ControlKind::button) return ButtonType(record) == BS_GROUPBOX;
  return false;
}
