// Inside the GTK back end: the widgets that show the window manager's windows,
// shared by the files that make them, feed their input and report them.
#pragma once

#include <map>
#include <string>
#include <vector>

// The platform's declarations first: GLib's TRUE and FALSE macros must not
// reach their definitions.
#include "display_backend.h"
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
  // The pointer's last place as GDK gave it (for the widget report: on
  // Wayland it is in the window's own coordinates).
  POINT pointer{-1, -1};
  std::map<gunichar, HWND> mnemonics;  // lower-case letter: the control Alt and it reach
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

// While it lives, the pointer over the dialog turns busy once a tenth of a
// second has passed (busy_cursor.cpp): held around the handling of one input.
class BusyWhileHandling {
 public:
  explicit BusyWhileHandling(const DialogView& dialog);
  ~BusyWhileHandling();
  BusyWhileHandling(const BusyWhileHandling&) = delete;
  BusyWhileHandling& operator=(const BusyWhileHandling&) = delete;

 private:
  bool watching_ = false;
};

// The keyboard (dialog_keyboard.cpp): Tab and Shift+Tab in reading order; the
// arrows in a radio group and the keys of a scroll bar with the focus (true
// when the key was taken); Space that clicks the focused button and leaves
// the focus there.
void MoveFocus(DialogView& dialog, bool forward);
bool DeliverNavigationKey(DialogView& dialog, const GdkEventKey& event);
void ClickFocusedWithSpace(DialogView& dialog);
// Alt and a mnemonic's letter (true when the key was taken).
bool DeliverMnemonic(DialogView& dialog, const GdkEventKey& event);

// An edit box's frame, drawn inside it, and the margin between the frame and
// the text, in pixels.
constexpr int kEditFrame = 1;
constexpr int kEditMargin = 2;

// The CSS that makes widgets take exactly their rectangles, in the dialog font.
void InstallDialogStyle(const char* fontName, int pointSize);
int MeasureBaseUnits(const char* fontName, int pointSize, int* baseX, int* baseY);

// The picture the dialogs are for, and a dialog's window title with it:
// "Configure - photo.jpg - Brelvo".
void NameDocument(const char* name);
std::string DialogTitle(const std::string& caption);

// Names and relations for screen readers (accessible_names.cpp).
void NameControlsForScreenReaders(const DialogView& dialog);
// The static text that captions a box or a bar, or null.
const WindowRecord* CaptionOfControl(const DialogView& dialog, const WindowRecord& control);

// Gives the captions of the buttons and the bars a mnemonic each, the first
// letter of the caption that no control before it in reading order took;
// Alt and the letter then reach the control (a button is clicked).
void AssignMnemonics(DialogView& dialog);

// Writes where every widget of the dialog is to the file BRELVO_WIDGET_REPORT
// names, if it names one, once GTK has laid the dialog out.
void ScheduleWidgetReport(DialogView& dialog);

// Writes a shown message box's text to the file BRELVO_WIDGET_REPORT names.
void ReportMessageBox(const char* text);

// The sheet in a window of its own, as the back end's table offers it to a host.
int ShowPictureWindow(const ShownSheet* sheet);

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
