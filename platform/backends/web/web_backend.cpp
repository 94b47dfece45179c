// The web back end's table and its modal loop: the dialog goes to the page,
// and the page's input comes back through input_delivery.h, one event at a
// time, until the dialog has ended.
#include "web_backend.h"

#include "input_delivery.h"
#include "page_link.h"
#include "window_backend.h"
#include "window_report.h"

namespace {

HWND shownDialog = nullptr;
bool shiftDown = false;

HWND WindowOf(std::int32_t handle) {
  HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
  return ReadWindowRecord(window) != nullptr ? window : nullptr;
}

// A point in a control's pixels on the window manager's screen.
POINT ScreenPoint(HWND control, std::int32_t x, std::int32_t y) {
  POINT point{x, y};
  ClientToScreen(control, &point);
  return point;
}

// A click of the page's element is a click of the button: its focus, then the
// key that clicks a focused button, so that the dialog hears BN_CLICKED.
void ClickButton(HWND dialog, HWND button) {
  if (DeliverFocus(button) != 0) DeliverKey(dialog, UserKey::space);
}

MouseButton ButtonOf(std::int32_t code) {
  return code == 1 ? MouseButton::right : code == 2 ? MouseButton::middle : MouseButton::left;
}

void Dispatch(HWND dialog, const PageEvent& event) {
  HWND window = WindowOf(event.handle);
  switch (event.type) {
    case PageEventType::scroll:
      if (window != nullptr) DeliverScrollAction(window, static_cast<WORD>(event.a), event.b);
      break;
    case PageEventType::click:
      if (window != nullptr) ClickButton(dialog, window);
      break;
    case PageEventType::listPick:
      if (window != nullptr) DeliverListPick(window, event.a);
      break;
    case PageEventType::key:
      DeliverKey(dialog, event.a == 1 ? UserKey::escape : event.a == 2 ? UserKey::space : UserKey::enter);
      break;
    case PageEventType::focus:
      if (window != nullptr) DeliverFocus(window);
      break;
    case PageEventType::pointerMove:
      if (window != nullptr) DeliverMouseMove(ScreenPoint(window, event.a, event.b));
      break;
    case PageEventType::pointerButton:
      DeliverMouseButton(ButtonOf(event.a), event.b != 0);
      break;
    case PageEventType::wheel:
      DeliverWheel(event.a, event.b != 0);
      break;
    case PageEventType::close:
      DeliverClose(dialog);
      break;
    case PageEventType::shift:
      shiftDown = event.a != 0;
      break;
    case PageEventType::answer:
    case PageEventType::none:
      break;
  }
}

bool DialogRunning(HWND dialog) {
  const WindowRecord* record = ReadWindowRecord(dialog);
  return record != nullptr && !record->dialog.ended;
}

void RunModalLoop(HWND dialog) {
  const WindowRecord* record = ReadWindowRecord(dialog);
  if (record == nullptr) return;
  shownDialog = dialog;
  PostToPage(DialogJson(*record));
  // The preview may have been drawn before the page had the dialog.
  for (const HWND child : record->children) {
    const WindowRecord* control = ReadWindowRecord(child);
    if (control != nullptr && control->surface.drawCount != 0)
      PostSurfaceToPage(PageHandle(child), control->surface.pixels, control->surface.width, control->surface.height);
  }
  while (DialogRunning(dialog)) Dispatch(dialog, NextPageEvent());
  shownDialog = nullptr;
  const WindowRecord* ended = ReadWindowRecord(dialog);
  const long long result = ended != nullptr ? static_cast<long long>(ended->dialog.result) : 0;
  PostToPage("{\"type\":\"dialogEnded\",\"result\":" + std::to_string(result) + "}");
}

// Only the shown dialog's windows are the page's business.
bool Shown(HWND window) { return shownDialog != nullptr && (window == shownDialog || GetParent(window) == shownDialog); }

void WindowChanged(HWND window) {
  const WindowRecord* record = ReadWindowRecord(window);
  if (record == nullptr || !Shown(window)) return;
  PostToPage("{\"type\":\"changed\",\"window\":" + WindowJson(*record) +
             ",\"focus\":" + std::to_string(PageHandle(GetFocus())) + "}");
}

void SurfaceDrawn(HWND window) {
  const WindowRecord* record = ReadWindowRecord(window);
  if (record == nullptr || !Shown(window)) return;
  PostSurfaceToPage(PageHandle(window), record->surface.pixels, record->surface.width, record->surface.height);
}

int KeyState(int virtualKey, SHORT* state) {
  if (virtualKey != VK_SHIFT) return 0;
  *state = shiftDown ? static_cast<SHORT>(0x8000) : static_cast<SHORT>(0);
  return 1;
}

// The page's own dialog, answered there; other input waits meanwhile.
int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type, int* answer) {
  PostToPage("{\"type\":\"messageBox\",\"text\":" + JsonString(text != nullptr ? text : "") +
             ",\"caption\":" + JsonString(caption != nullptr ? caption : "") +
             ",\"style\":" + std::to_string(type) + "}");
  for (;;) {
    const PageEvent event = NextPageEvent();
    if (event.type == PageEventType::answer) {
      *answer = event.a;
      return 1;
    }
    if (event.type == PageEventType::shift) shiftDown = event.a != 0;
  }
}

const WindowBackend webBackend{
    .name = "web",
    .runModalLoop = RunModalLoop,
    .windowChanged = WindowChanged,
    .surfaceDrawn = SurfaceDrawn,
    .keyState = KeyState,
    .messageBox = MessageBox,
};

}  // namespace

void SelectWebBackend() { SelectWindowBackend(&webBackend); }

// The Shift key as the page saw it when the run started.
void SetWebShiftState(bool down) { shiftDown = down; }
