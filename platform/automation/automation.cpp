// The automation driver and the actions and reads it is given.
#include "automation.h"

#include "automation_hooks.h"
#include "input_delivery.h"
#include "window_backend.h"
#include "window_manager.h"

namespace {

// There is one driver and one end observer at a time; registering another replaces it. Each
// context pointer is handed back unread to its own callback.
AutomationDriver registeredDriver = nullptr;
void* registeredContext = nullptr;
bool driverRunning = false;
AutomationEndObserver registeredEndObserver = nullptr;
void* registeredEndContext = nullptr;

// A record may still be found after its dialog has ended, so the ended flag is tested as well as
// the kind.
bool IsOpenDialog(HWND dialog) {
  const WindowRecord* record = FindWindowRecord(dialog);
  return record != nullptr && record->kind == ControlKind::dialog && !record->dialog.ended;
}

// A control of an open dialog, or null.
WindowRecord* OpenControl(HWND dialog, int id) {
  // The reads below go through here, so they also work on hidden or disabled controls. The user
  // actions go through ReachableControl instead.
  if (!IsOpenDialog(dialog)) return nullptr;
  return FindWindowRecord(GetDlgItem(dialog, id));
}

// A control of an open dialog that a user could reach.
HWND ReachableControl(HWND dialog, int id) {
  const WindowRecord* record = OpenControl(dialog, id);
  return record != nullptr && IsWindowReachable(*record) ? record->handle : nullptr;
}

MouseButton ToMouseButton(AutomationButton button) {
  switch (button) {
    case AutomationButton::left: return MouseButton::left;
    case AutomationButton::right: return MouseButton::right;
    case AutomationButton::middle: break;
  }
  // Middle leaves the switch to end up here, so the function returns a value on every path.
  return MouseButton::middle;
}

}  // namespace

void RunAutomationDriver(HWND dialog) {
  // A driver's own action can open another dialog and lead back here while the first call is still
  // running. The flag makes that inner call return at once instead of starting the driver inside
  // itself.
  if (registeredDriver == nullptr || driverRunning) return;
  driverRunning = true;
  registeredDriver(dialog, registeredContext);
  driverRunning = false;
}

void AutomationSetDialogDriver(AutomationDriver driver, void* context) {
  registeredDriver = driver;
  // Removing the driver drops its context too, so no pointer to the caller's data is kept.
  registeredContext = driver ? context : nullptr;
}

void ReportDialogEnd(HWND dialog, INT_PTR result) {
  if (registeredEndObserver != nullptr) registeredEndObserver(dialog, result, registeredEndContext);
}

void AutomationSetDialogEndObserver(AutomationEndObserver observer, void* context) {
  registeredEndObserver = observer;
  registeredEndContext = observer ? context : nullptr;
}

// Returns 0 without any input when the control cannot be reached. A 1 says that the input was
// delivered, not that the control reacted to it.
int AutomationClick(HWND dialog, int controlId) {
  POINT centre{};
  if (ReachableControl(dialog, controlId) == nullptr || !AutomationControlCentre(dialog, controlId, &centre)) return 0;
  // Button events carry no position of their own, so the pointer has to be on the control before
  // the press.
  DeliverMouseMove(centre);
  DeliverMouseButton(MouseButton::left, true);
  DeliverMouseButton(MouseButton::left, false);
  return 1;
}

int AutomationScroll(HWND dialog, int barId, WORD code, int thumb) {
  const HWND bar = ReachableControl(dialog, barId);
  return bar != nullptr ? DeliverScrollAction(bar, code, thumb) : 0;
}

int AutomationPickListEntry(HWND dialog, int listId, int index) {
  const HWND list = ReachableControl(dialog, listId);
  return list != nullptr ? DeliverListPick(list, index) : 0;
}

// The key goes to the dialog rather than to a named control, so only the dialog has to be open;
// reachability is not tested.
int AutomationPressKey(HWND dialog, AutomationKey key) {
  if (!IsOpenDialog(dialog)) return 0;
  switch (key) {
    case AutomationKey::enter: return DeliverKey(dialog, UserKey::enter);
    case AutomationKey::escape: return DeliverKey(dialog, UserKey::escape);
    case AutomationKey::space: break;
  }
  return DeliverKey(dialog, UserKey::space);
}

int AutomationType(HWND dialog, int controlId, const char* text) {
  const HWND control = ReachableControl(dialog, controlId);
  return control != nullptr ? DeliverTyping(control, text) : 0;
}

int AutomationMoveMouse(POINT screen) { return DeliverMouseMove(screen); }

// Press and release are separate calls so that a caller can move the mouse between them, as in a
// drag. Neither checks for an open dialog.
int AutomationPressButton(AutomationButton button) { return DeliverMouseButton(ToMouseButton(button), true); }

int AutomationReleaseButton(AutomationButton button) { return DeliverMouseButton(ToMouseButton(button), false); }

int AutomationTurnWheel(int delta, bool shift) { return DeliverWheel(delta, shift); }


// An empty string can mean either a control without text or no such control in an open dialog.
std::string AutomationText(HWND dialog, int controlId) {
  const WindowRecord* record = OpenControl(dialog, controlId);
  return record != nullptr ? record->text : std::string();
}

// Gives -1 when the control is missing or is not a button, which keeps that case apart from an
// unchecked one.
int AutomationCheckState(HWND dialog, int controlId) {
  const WindowRecord* record = OpenControl(dialog, controlId);
  return record != nullptr && record->kind == ControlKind::button ? record->check : -1;
}

int AutomationScrollState(HWND dialog, int barId, AutomationScrollBar* state) {
  const WindowRecord* record = OpenControl(dialog, barId);
  if (record == nullptr || record->kind != ControlKind::scrollBar || state == nullptr) return 0;
  *state = AutomationScrollBar{record->scroll.minimum, record->scroll.maximum, record->scroll.position};
  return 1;
}

// Returns 1 for enabled, 0 for disabled and -1 when there is no such control, so the result must
// not be used as a plain truth value. Only the control's own style is looked at, not that of its
// dialog.
int AutomationIsEnabled(HWND dialog, int controlId) {
  const WindowRecord* record = OpenControl(dialog, controlId);
  if (record == nullptr) return -1;
  return (record->style & WS_DISABLED) ? 0 : 1;
}

// Only a direct child of this open dialog counts. Focus elsewhere, or on the dialog itself, gives
// 0.
int AutomationFocusId(HWND dialog) {
  const WindowRecord* focus = FindWindowRecord(GetFocus());
  if (focus == nullptr || !IsOpenDialog(dialog) || focus->parent != dialog || !(focus->style & WS_CHILD)) return 0;
  return focus->id;
}

int AutomationListSelection(HWND dialog, int listId) {
  const WindowRecord* record = OpenControl(dialog, listId);
  return record != nullptr && record->kind == ControlKind::comboBox ? record->selection : -1;
}

int AutomationListCount(HWND dialog, int listId) {
  const WindowRecord* record = OpenControl(dialog, listId);
  return record != nullptr && record->kind == ControlKind::comboBox ? static_cast<int>(record->items.size()) : -1;
}

// Works for unreachable controls too, which is why AutomationClick tests that separately. The
// centre is in screen coordinates and halves are dropped: left 10 and right 31 give 20.
int AutomationControlCentre(HWND dialog, int controlId, POINT* centre) {
  const WindowRecord* record = OpenControl(dialog, controlId);
  if (record == nullptr || centre == nullptr) return 0;
  const RECT area = ScreenRect(*record);
  *centre = POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  return 1;
}

HCURSOR AutomationCursor() { return CurrentCursor(); }

int AutomationCursorHotSpot(HCURSOR cursor, POINT* hotSpot) {
  const CursorTemplate* image = CursorImage(cursor);
  if (image == nullptr || hotSpot == nullptr) return 0;
  *hotSpot = POINT{image->hotSpotX, image->hotSpotY};
  return 1;
}

bool AutomationHasCapture(HWND dialog) {
  const HWND capture = GetCapture();
  // The capture counts when the dialog itself or a direct child holds it. The null test comes
  // first because with no capture at all a null dialog would otherwise match.
  return capture != nullptr && (capture == dialog || GetParent(capture) == dialog);
}

// Hands over the control's pixels by pointer, with their size and draw count. Returns 0 and leaves
// surface alone when the control has no pixels.
int AutomationReadSurface(HWND dialog, int controlId, AutomationSurface* surface) {
  const WindowRecord* record = OpenControl(dialog, controlId);
  if (record == nullptr || surface == nullptr || record->surface.pixels == nullptr) return 0;
  *surface = AutomationSurface{record->surface.pixels, record->surface.width, record->surface.height,
                               record->surface.drawCount};
  return 1;
}
