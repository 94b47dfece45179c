// Inside the GTK back end: the widgets that show the window manager's windows,
// shared by the files that make them, feed their input and report them.
#pragma once

#include <string>
#include <vector>

// The platform's declarations first: GLib's TRUE and FALSE macros must not
// reach their definitions.
#include "window_backend.h"
#include "win32_input.h"

#include <gtk/gtk.h>

// One control of a shown dialog.
struct ControlView {
  HWND handle = nullptr;
  HWND dialog = nullptr;
  GtkWidget* widget = nullptr;  // placed in the dialog's GtkFixed
  ControlKind kind = ControlKind::none;
  bool pushLike = false;        // push buttons, check boxes, radio buttons: input is ours alone
  bool ownerDrawn = false;
  std::vector<std::string> items;  // a list's entries as shown
  // A scroll bar between the press of a mouse button on it and the release.
  bool scrolled = false;
  bool tracked = false;
  int lastThumb = 0;
  // An owner-drawn control's last drawing, on the display's side: made when
  // the control draws, painted as often as GTK asks.
  cairo_surface_t* shown = nullptr;
  int shownWidth = 0;
  int shownHeight = 0;
};

// A dialog: its top-level window and the fixed layout its controls sit in.
struct DialogView {
  HWND handle = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;
  GMainLoop* loop = nullptr;
  GtkWidget* radioGroup = nullptr;  // the group that the next radio button joins
  std::vector<HWND> controls;       // template order
  double wheelRemainder = 0;        // smooth wheel motion not yet a whole notch
  bool reportPending = false;
  bool centred = false;             // moved to the centre once its frame was known
  // Where the window is on the screen, asked of the X server once and again
  // only after it was moved.
  bool placeKnown = false;
  RECT outer{};
  POINT clientOrigin{};
};

ControlView* FindControlView(HWND window);
DialogView* FindDialogView(HWND window);
// The shown dialog whose top-level GDK window contains window, or null.
DialogView* DialogOfGdkWindow(GdkWindow* window);
// The control whose widget is widget or holds it, or null.
ControlView* ControlOfWidget(GtkWidget* widget);

// True while the window manager's state is copied into widgets, so that the
// widgets' own signals are not taken for the user's input.
extern bool applyingState;

// The window manager's side, as the back end table calls it.
void ViewWindowCreated(HWND window);
void ViewWindowDestroyed(HWND window);
void ViewWindowChanged(HWND window);
void ViewSurfaceDrawn(HWND window);
void ViewCursorChanged(HCURSOR cursor);
void RunDialogView(HWND dialog);
void EndDialogView(HWND dialog);

// Whether Shift was held at the last input the window manager was given (as
// GetKeyState answers: the keys as they were at the message being handled, not
// as they are now); -1 before any.
int ShiftAtLastInput();

// Input: every GDK event passes here before GTK sees it.
void HandleGdkEvent(GdkEvent* event, gpointer data);
// Makes HandleGdkEvent GDK's event handler, and lets motion through as soon
// as it is read.
void WatchInput();
void ConnectControlSignals(ControlView& view);

// An edit box's frame, drawn inside it, and the margin between the frame and
// the text, in pixels.
constexpr int kEditFrame = 1;
constexpr int kEditMargin = 2;

// The CSS that makes widgets take exactly their rectangles, in the dialog font.
void InstallDialogStyle(const char* fontName, int pointSize);
int MeasureBaseUnits(const char* fontName, int pointSize, int* baseX, int* baseY);

// Writes where every widget of the dialog is to the file BRELVO_WIDGET_REPORT
// names, if it names one, once GTK has laid the dialog out.
void ScheduleWidgetReport(DialogView& dialog);

// A picture in a window of its own, as the back end's table offers it to a host.
int ShowPictureWindow(const unsigned char* rgb, int width, int height, int stride, const char* title);

// A real message box; the answer as MessageBoxA gives it.
int RunMessageBoxWindow(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The window of a wait for another run's lock, with text and Cancel; null
// closes it. WaitNoticeCancelled tells whether its Cancel was pressed.
void ShowWaitNotice(const char* text);
int WaitNoticeCancelled();

// Waits for GTK to finish what is pending (windows going away), without blocking.
void DrainGtkEvents();

// The display's first seat's pointer.
GdkDevice* PointerDevice();
