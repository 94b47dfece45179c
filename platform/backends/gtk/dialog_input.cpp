// The user's input at a shown dialog, turned into the same input_delivery.h
// calls that the headless automation makes. The mouse and the keys go to the
// window manager first; GTK's own widgets then see what they need to draw
// themselves (bars, lists, edits), never the clicks of buttons, whose state is
// the window manager's alone.
#include <cmath>

#include "gtk_views.h"
#include "input_delivery.h"

namespace {

constexpr int kWheelNotch = 120;

int shiftAtLastInput = -1;

// An event's Shift, counting the Shift key's own press and release, which
// carry the state from before them.
void NoteShift(GdkEvent* event) {
  if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
    const guint key = event->key.keyval;
    if (key == GDK_KEY_Shift_L || key == GDK_KEY_Shift_R) {
      shiftAtLastInput = event->type == GDK_KEY_PRESS ? 1 : 0;
      return;
    }
  }
  GdkModifierType state{};
  if (gdk_event_get_state(event, &state)) shiftAtLastInput = (state & GDK_SHIFT_MASK) ? 1 : 0;
}

POINT RootPoint(double x, double y) {
  return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
}

bool IsOpen(const DialogView& dialog) {
  const WindowRecord* record = ReadWindowRecord(dialog.handle);
  return record != nullptr && !record->dialog.ended && dialog.loop != nullptr;
}

ControlView* EventControl(GdkEvent* event) {
  GtkWidget* widget = gtk_get_event_widget(event);
  return widget != nullptr ? ControlOfWidget(widget) : nullptr;
}

void DeliverButton(const GdkEventButton& event, bool down) {
  DeliverMouseMove(RootPoint(event.x_root, event.y_root));
  switch (event.button) {
    case 1: DeliverMouseButton(MouseButton::left, down); break;
    case 2: DeliverMouseButton(MouseButton::middle, down); break;
    case 3: DeliverMouseButton(MouseButton::right, down); break;
    default: break;
  }
}

void DeliverScroll(DialogView& dialog, const GdkEventScroll& event) {
  const bool shift = (event.state & GDK_SHIFT_MASK) != 0;
  switch (event.direction) {
    case GDK_SCROLL_UP: DeliverWheel(kWheelNotch, shift); return;
    case GDK_SCROLL_DOWN: DeliverWheel(-kWheelNotch, shift); return;
    case GDK_SCROLL_SMOOTH: {
      // A device that scrolls smoothly turns whole notches only.
      dialog.wheelRemainder += event.delta_y;
      while (dialog.wheelRemainder <= -1.0) {
        dialog.wheelRemainder += 1.0;
        DeliverWheel(kWheelNotch, shift);
      }
      while (dialog.wheelRemainder >= 1.0) {
        dialog.wheelRemainder -= 1.0;
        DeliverWheel(-kWheelNotch, shift);
      }
      return;
    }
    default:
      return;
  }
}

// Returns true when GTK is not to see the key.
bool DeliverKeyPress(DialogView& dialog, const GdkEventKey& event) {
  // GTK draws the focus once the keyboard is used; it never sees the keys
  // that move the focus here, so it is told.
  gtk_window_set_focus_visible(GTK_WINDOW(dialog.window), TRUE);
  switch (event.keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      DeliverKey(dialog.handle, UserKey::enter);
      return true;
    case GDK_KEY_Escape:
      DeliverKey(dialog.handle, UserKey::escape);
      return true;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
      MoveFocus(dialog, (event.state & GDK_SHIFT_MASK) == 0);
      return true;
    case GDK_KEY_ISO_Left_Tab:
      MoveFocus(dialog, false);
      return true;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      ClickFocusedWithSpace(dialog);
      return true;
    case GDK_KEY_F4:
      // Alt+F4 that no window manager took for itself: the system's close key.
      if (event.state & GDK_MOD1_MASK) {
        DeliverClose(dialog.handle);
        return true;
      }
      break;
    default:
      break;
  }
  if (DeliverMnemonic(dialog, event) || DeliverNavigationKey(dialog, event)) return true;
  // Keys that would click or move between buttons behind the window manager's
  // back do nothing on them.
  const ControlView* focus = FindControlView(GetFocus());
  return focus != nullptr && focus->pushLike;
}

// After GTK has seen a release, a bar that it scrolled during the press ends
// its scroll: the thumb's last position if it was dragged, then the end.
void EndScrolls() {
  const DialogView* view = FindDialogView(ActiveModalDialog());
  if (view == nullptr) return;
  const std::vector<HWND> order = view->controls;
  for (const HWND control : order) {
    ControlView* bar = FindControlView(control);
    if (bar == nullptr || !bar->scrolled) continue;
    bar->scrolled = false;
    const int thumb = bar->lastThumb;
    const bool tracked = bar->tracked;
    bar->tracked = false;
    if (tracked) DeliverScrollAction(control, SB_THUMBPOSITION, thumb);
    DeliverScrollAction(control, SB_ENDSCROLL, thumb);
  }
}

gboolean OnChangeValue(GtkRange*, GtkScrollType scroll, gdouble value, gpointer data) {
  const HWND bar = static_cast<HWND>(data);
  ControlView* view = FindControlView(bar);
  if (view == nullptr || applyingState) return TRUE;
  WORD code = 0;
  int thumb = 0;
  switch (scroll) {
    case GTK_SCROLL_STEP_BACKWARD: case GTK_SCROLL_STEP_LEFT: case GTK_SCROLL_STEP_UP: code = SB_LINELEFT; break;
    case GTK_SCROLL_STEP_FORWARD: case GTK_SCROLL_STEP_RIGHT: case GTK_SCROLL_STEP_DOWN: code = SB_LINERIGHT; break;
    case GTK_SCROLL_PAGE_BACKWARD: case GTK_SCROLL_PAGE_LEFT: case GTK_SCROLL_PAGE_UP: code = SB_PAGELEFT; break;
    case GTK_SCROLL_PAGE_FORWARD: case GTK_SCROLL_PAGE_RIGHT: case GTK_SCROLL_PAGE_DOWN: code = SB_PAGERIGHT; break;
    case GTK_SCROLL_START: code = SB_TOP; break;
    case GTK_SCROLL_END: code = SB_BOTTOM; break;
    case GTK_SCROLL_JUMP:
      code = SB_THUMBTRACK;
      thumb = static_cast<int>(std::lround(value));
      view->tracked = true;
      view->lastThumb = thumb;
      break;
    default:
      return TRUE;
  }
  view->scrolled = true;
  DeliverScrollAction(bar, code, thumb);
  // The bar moves only when the dialog sets its position.
  return TRUE;
}

void OnListChanged(GtkComboBox* combo, gpointer data) {
  if (applyingState) return;
  const int index = gtk_combo_box_get_active(combo);
  if (index >= 0) DeliverListPick(static_cast<HWND>(data), index);
}

gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
  if (!applyingState) DeliverFocus(static_cast<HWND>(data));
  return FALSE;
}

// A box that loses the focus shows no selection: one control looks focused
// at a time.
gboolean OnFocusOut(GtkWidget* widget, GdkEvent*, gpointer) {
  gtk_editable_select_region(GTK_EDITABLE(widget), 0, 0);
  return FALSE;
}

}  // namespace

void ConnectControlSignals(ControlView& view) {
  if (view.kind == ControlKind::edit) g_signal_connect(view.widget, "focus-out-event", G_CALLBACK(OnFocusOut), nullptr);
  if (view.kind == ControlKind::scrollBar)
    g_signal_connect(view.widget, "change-value", G_CALLBACK(OnChangeValue), view.handle);
  if (view.kind == ControlKind::comboBox)
    g_signal_connect(view.widget, "changed", G_CALLBACK(OnListChanged), view.handle);
  if (gtk_widget_get_can_focus(view.widget))
    g_signal_connect(view.widget, "focus-in-event", G_CALLBACK(OnFocusIn), view.handle);
}

int ShiftAtLastInput() { return shiftAtLastInput; }

namespace {

void HandleEventNow(GdkEvent* event) {
  DialogView* dialog = DialogOfGdkWindow(event->any.window);
  const bool ours = dialog != nullptr && IsOpen(*dialog);
  if (ours) NoteShift(event);
  bool passOn = true;
  switch (event->type) {
    case GDK_MOTION_NOTIFY:
      if (ours) {
        dialog->pointer = RootPoint(event->motion.x_root, event->motion.y_root);
        DeliverMouseMove(dialog->pointer);
        ScheduleWidgetReport(*dialog);
      }
      break;
    case GDK_BUTTON_PRESS:
      if (ours) {
        // A click lands where the window is now, even when the news of its
        // last move has not come yet.
        dialog->placeKnown = false;
        DeliverButton(event->button, true);
        const ControlView* control = EventControl(event);
        passOn = control != nullptr && !control->pushLike && !control->ownerDrawn;
      }
      break;
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
      if (ours) {
        const ControlView* control = EventControl(event);
        passOn = control != nullptr && !control->pushLike && !control->ownerDrawn;
      }
      break;
    case GDK_BUTTON_RELEASE:
      // A release ends a press that began in the dialog, wherever it happens
      // (over a list's popup, too).
      if (ActiveModalDialog() != nullptr && FindDialogView(ActiveModalDialog()) != nullptr) {
        DeliverButton(event->button, false);
        const ControlView* control = ours ? EventControl(event) : nullptr;
        passOn = !ours || (control != nullptr && !control->pushLike && !control->ownerDrawn);
      }
      break;
    case GDK_SCROLL:
      if (ours) {
        DeliverScroll(*dialog, event->scroll);
        passOn = false;
      }
      break;
    case GDK_KEY_PRESS:
      if (ours) passOn = !DeliverKeyPress(*dialog, event->key);
      break;
    default:
      break;
  }
  if (passOn) gtk_main_do_event(event);
  if (event->type == GDK_BUTTON_RELEASE) EndScrolls();
}

// The user's own input at an open dialog may start a step that takes a while.
void HandleEvent(GdkEvent* event) {
  const DialogView* dialog = DialogOfGdkWindow(event->any.window);
  const GdkEventType type = event->type;
  const bool input = type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE || type == GDK_KEY_PRESS ||
                     type == GDK_SCROLL || type == GDK_MOTION_NOTIFY;
  if (dialog == nullptr || !input || !IsOpen(*dialog)) {
    HandleEventNow(event);
    return;
  }
  BusyWhileHandling busy(*dialog);
  HandleEventNow(event);
}

// Pointer motion waits until nothing else is to be handled, and a newer one
// takes its place meanwhile: as the original system delivers mouse moves, one
// pending, always the latest. A drag faster than the dialog can follow then
// costs one step per step taken, not one per move made, and ends with at most
// one more after the release.
GdkEvent* pendingMotion = nullptr;
guint pendingMotionSource = 0;

void HandlePendingMotion() {
  if (pendingMotion == nullptr) return;
  GdkEvent* motion = pendingMotion;
  pendingMotion = nullptr;
  HandleEvent(motion);
  gdk_event_free(motion);
}

gboolean HandleMotionWhenIdle(gpointer) {
  pendingMotionSource = 0;
  HandlePendingMotion();
  return G_SOURCE_REMOVE;
}

// GDK keeps back a motion that is the last event it has read until the next
// frame of its window, a frame after the one that showed the last step: up to
// a frame's time lost at every step of a drag. A marker put behind whatever
// has just been read lets the motion through at once; the folding above
// still keeps one pending.
guint markerSource = 0;

gboolean PutMarker(gpointer) {
  markerSource = 0;
  GdkEvent* marker = gdk_event_new(GDK_NOTHING);
  gdk_display_put_event(gdk_display_get_default(), marker);
  gdk_event_free(marker);
  return G_SOURCE_REMOVE;
}

GdkFilterReturn NoteInput(GdkXEvent*, GdkEvent*, gpointer) {
  if (markerSource == 0) markerSource = g_idle_add_full(G_PRIORITY_HIGH, PutMarker, nullptr, nullptr);
  return GDK_FILTER_CONTINUE;
}

}  // namespace

void WatchInput() {
  gdk_event_handler_set(HandleGdkEvent, nullptr, nullptr);
  gdk_window_add_filter(nullptr, NoteInput, nullptr);
}

void HandleGdkEvent(GdkEvent* event, gpointer) {
  if (event->type == GDK_NOTHING) return;  // a marker (PutMarker)
  if (event->type == GDK_MOTION_NOTIFY) {
    if (pendingMotion != nullptr) gdk_event_free(pendingMotion);
    pendingMotion = gdk_event_copy(event);
    // Below the priority of events and of GTK's own drawing: the step just
    // made is shown before the next one starts.
    if (pendingMotionSource == 0)
      pendingMotionSource = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, HandleMotionWhenIdle, nullptr, nullptr);
    return;
  }
  // Whatever comes after a move, it comes after it.
  HandlePendingMotion();
  HandleEvent(event);
}
