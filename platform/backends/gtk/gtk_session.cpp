// The GTK back end's table and its session: the display, the screen, the
// pointer, the Shift key and the capture, as the window manager asks for them.
#include <pthread.h>

#include "display_backend.h"
#include "gtk_views.h"

namespace {

bool opened = false;
pthread_t gtkThread{};

bool OnGtkThread() { return opened && pthread_equal(pthread_self(), gtkThread); }

int ScreenSize(int* width, int* height) {
  if (!OnGtkThread()) return 0;
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return 0;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  *width = area.x + area.width;
  *height = area.y + area.height;
  return 1;
}

int BaseUnits(const char* fontName, int pointSize, int* baseX, int* baseY) {
  if (!OnGtkThread()) return 0;
  if (MeasureBaseUnits(fontName, pointSize, baseX, baseY) == 0) return 0;
  InstallDialogStyle(fontName, pointSize);
  return 1;
}

// Asked for at every mouse move and for every control under the pointer:
// the X server is asked only after the window was moved (see ForgetPlace).
int WindowPlace(HWND window, RECT* outer, POINT* clientOrigin) {
  DialogView* view = FindDialogView(window);
  if (view == nullptr || !gtk_widget_get_mapped(view->window)) return 0;
  if (!view->placeKnown) {
    GdkWindow* gdkWindow = gtk_widget_get_window(view->window);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdkWindow, &x, &y);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdkWindow, &frame);
    view->clientOrigin = POINT{x, y};
    view->outer = RECT{frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
    view->placeKnown = true;
  }
  *clientOrigin = view->clientOrigin;
  *outer = view->outer;
  return 1;
}

int PointerPosition(POINT* screen) {
  if (!OnGtkThread()) return 0;
  GdkDevice* pointer = PointerDevice();
  if (pointer == nullptr) return 0;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  *screen = POINT{x, y};
  return 1;
}

void CaptureChanged(HWND capture) {
  if (!OnGtkThread()) return;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  if (capture == nullptr) {
    gdk_seat_ungrab(seat);
    return;
  }
  // The capture holder is a dialog or one of its controls: all pointer input
  // comes to the dialog's window, wherever the pointer goes.
  HWND dialog = capture;
  if (FindDialogView(dialog) == nullptr) dialog = GetParent(capture);
  const DialogView* view = FindDialogView(dialog);
  if (view == nullptr || !gtk_widget_get_mapped(view->window)) return;
  gdk_seat_grab(seat, gtk_widget_get_window(view->window), GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr,
                nullptr, nullptr, nullptr);
}

int KeyState(int virtualKey, SHORT* state) {
  if (!OnGtkThread() || virtualKey != VK_SHIFT) return 0;
  int down = ShiftAtLastInput();
  if (down < 0) {
    const guint modifiers = gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(gdk_display_get_default()));
    down = (modifiers & GDK_SHIFT_MASK) ? 1 : 0;
  }
  *state = down ? static_cast<SHORT>(0x8000) : static_cast<SHORT>(0);
  return 1;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type, int* answer) {
  if (!OnGtkThread()) return 0;
  *answer = RunMessageBoxWindow(owner, text, caption, type);
  return 1;
}

// A wait on the GTK thread leaves GTK's own events handled.
void HandlePendingEvents() {
  if (!OnGtkThread()) return;
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

void WaitNotice(const char* text) {
  if (OnGtkThread()) ShowWaitNotice(text);
}

int WaitCancelled() { return OnGtkThread() ? WaitNoticeCancelled() : 0; }

const WindowBackend gtkBackend{
    .name = "gtk",
    .runModalLoop = RunDialogView,
    .dialogEnded = EndDialogView,
    .windowCreated = ViewWindowCreated,
    .windowDestroyed = ViewWindowDestroyed,
    .windowChanged = ViewWindowChanged,
    .surfaceDrawn = ViewSurfaceDrawn,
    .cursorChanged = ViewCursorChanged,
    .captureChanged = CaptureChanged,
    .screenSize = ScreenSize,
    .dialogBaseUnits = BaseUnits,
    .windowPlace = WindowPlace,
    .pointerPosition = PointerPosition,
    .keyState = KeyState,
    .messageBox = MessageBox,
    .whileWaiting = HandlePendingEvents,
    .waitNotice = WaitNotice,
    .waitCancelled = WaitCancelled,
};

}  // namespace

GdkDevice* PointerDevice() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  return seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
}

void DrainGtkEvents() {
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr) gdk_display_sync(display);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

namespace {

// Starts GTK on the display the environment names; 0 without one (GTK prints
// nothing then).
int OpenDisplay() {
  if (opened) return 1;
  if (!gtk_init_check(nullptr, nullptr)) return 0;
  opened = true;
  gtkThread = pthread_self();
  // A click in a bar's trough pages, as on the original system, rather than
  // moving the thumb there.
  g_object_set(gtk_settings_get_default(), "gtk-primary-button-warps-slider", FALSE, nullptr);
  // Nor does holding the thumb still switch its drag to fine steps.
  g_object_set(gtk_settings_get_default(), "gtk-long-press-time", G_MAXINT, nullptr);
  WatchInput();
  return 1;
}

void ShowDialogs() {
  if (opened) SelectWindowBackend(&gtkBackend);
}

const DisplayBackend gtkDisplay{
    .name = "gtk",
    .openDisplay = OpenDisplay,
    .showDialogs = ShowDialogs,
    .showPicture = ShowPictureWindow,
};

}  // namespace

extern "C" const DisplayBackend* BrelvoDisplayBackend(void) { return &gtkDisplay; }
