// The GTK back end's table and its session: the display, the screen, the
// pointer, the Shift key and the capture, as the window manager asks for them.
#include <pthread.h>

#include <algorithm>
#include <cmath>

#include "display_backend.h"
#include "gtk_views.h"

namespace {

bool opened = false;
pthread_t gtkThread{};

bool OnGtkThread() { return opened && pthread_equal(pthread_self(), gtkThread); }

// The style of a dialog window, kept for looking up the theme's colours.
GtkStyleContext* ThemeStyle() {
  static GtkWidget* sample = nullptr;
  if (sample == nullptr) {
    sample = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(sample, "brelvo-dialog");
    g_object_ref_sink(sample);
  }
  return gtk_widget_get_style_context(sample);
}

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

// The desktop's font size (gtk-font-name) against GTK's own default of 10
// points: the template's font grows or shrinks with it, and the dialog's units
// with the font, as they do on the original system with a larger font.
int UserPointSize(int pointSize) {
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
  PangoFontDescription* font = name != nullptr ? pango_font_description_from_string(name) : nullptr;
  const int size = font != nullptr ? pango_font_description_get_size(font) : 0;
  const bool absolute = font != nullptr && pango_font_description_get_size_is_absolute(font);
  if (font != nullptr) pango_font_description_free(font);
  g_free(name);
  constexpr int kDefaultPoints = 10;
  if (size <= 0 || absolute) return pointSize;
  const double scaled = static_cast<double>(pointSize) * size / (kDefaultPoints * PANGO_SCALE);
  return std::max(1, static_cast<int>(std::lround(scaled)));
}

int BaseUnits(const char* fontName, int templatePoints, int* baseX, int* baseY) {
  if (!OnGtkThread()) return 0;
  const int pointSize = UserPointSize(templatePoints);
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
    // The client area is where the controls' layout begins: below a title
    // bar and inside the shadow the toolkit draws itself (client-side
    // decorations, and always on Wayland), at the window's corner otherwise.
    int contentX = 0;
    int contentY = 0;
    gtk_widget_translate_coordinates(view->fixed, view->window, 0, 0, &contentX, &contentY);
    x += contentX;
    y += contentY;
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

// The dialog's face, as the theme paints a window's background; the other
// colours stay the platform's.
int SystemColour(int index, COLORREF* colour) {
  if (!OnGtkThread() || index != COLOR_BTNFACE) return 0;
  GtkStyleContext* style = ThemeStyle();
  GdkRGBA face{};
  if (style == nullptr || !gtk_style_context_lookup_color(style, "theme_bg_color", &face)) return 0;
  const auto channel = [](double value) { return static_cast<BYTE>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
  *colour = RGB(channel(face.red), channel(face.green), channel(face.blue));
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
    .systemColour = SystemColour,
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
    .nameDocument = NameDocument,
};

}  // namespace

extern "C" const DisplayBackend* BrelvoDisplayBackend(void) { return &gtkDisplay; }
