// The seam between the window manager and what shows its windows. The window
// manager keeps all state and sends all messages; a back end only shows it and
// turns the user's input into the calls of input_delivery.h. This header is all
// a back end sees of the window manager: the table it fills, the records it
// reads, and the choice of the back end in use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resource_tables.h"
#include "win32_dialog.h"
#include "win32_gdi.h"
#include "win32_input.h"
#include "win32_window.h"

// The null back end: what every entry of a table does unless the table names
// its own. Nothing is shown, every question is answered 0, so that the window
// manager's own virtual screen holds (1024 x 768, dialogs where it placed them,
// the pointer where input left it, the keys as automation holds them, message
// boxes closed by automation).
namespace null_backend {
// Returns at once: the dialog manager then cancels the dialog.
void ShowNothing(HWND dialog);
void IgnoreWindow(HWND window);
void IgnoreCursor(HCURSOR cursor);
int NoScreen(int* width, int* height);
int NoFont(const char* fontName, int pointSize, int* baseX, int* baseY);
int NoPlace(HWND window, RECT* outer, POINT* clientOrigin);
int NoPointer(POINT* screen);
int NoKeys(int virtualKey, SHORT* state);
int NoMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type, int* answer);
void NothingPending();
void NoNotice(const char* text);
int NotCancelled();
int NoColour(int index, COLORREF* colour);
}  // namespace null_backend

// A back end's table, filled by name: the entries a table leaves out are the
// null back end's, so the window manager calls every entry without asking.
struct WindowBackend {
  const char* name = "null";
  // Shows the dialog (its WM_INITDIALOG has run) and runs its modal loop until
  // the dialog has ended. May return with the dialog still open; the dialog
  // manager then cancels it.
  void (*runModalLoop)(HWND dialog) = null_backend::ShowNothing;
  // EndDialog was called: a back end that waits in its own loop leaves it.
  void (*dialogEnded)(HWND dialog) = null_backend::IgnoreWindow;
  // A window came or went, or its text, check, scroll, list, enabled state or
  // focus changed: a shown back end updates its picture of it.
  void (*windowCreated)(HWND window) = null_backend::IgnoreWindow;
  void (*windowDestroyed)(HWND window) = null_backend::IgnoreWindow;
  void (*windowChanged)(HWND window) = null_backend::IgnoreWindow;
  // An owner-drawn control has drawn into its surface.
  void (*surfaceDrawn)(HWND window) = null_backend::IgnoreWindow;
  void (*cursorChanged)(HCURSOR cursor) = null_backend::IgnoreCursor;
  // SetCapture or ReleaseCapture changed the capture holder (null: none).
  void (*captureChanged)(HWND capture) = null_backend::IgnoreWindow;

  // What a back end with a real screen answers for itself. Each may answer 0:
  // the window manager's own virtual screen then holds.

  // The screen's size in pixels.
  int (*screenSize)(int* width, int* height) = null_backend::NoScreen;
  // Dialog base units of a template font (points at the screen's resolution).
  int (*dialogBaseUnits)(const char* fontName, int pointSize, int* baseX, int* baseY) = null_backend::NoFont;
  // Where a shown top-level window really is: its outer rectangle (frame
  // included) and its client area's origin, in screen pixels.
  int (*windowPlace)(HWND window, RECT* outer, POINT* clientOrigin) = null_backend::NoPlace;
  // The pointer's real position.
  int (*pointerPosition)(POINT* screen) = null_backend::NoPointer;
  // GetKeyState of a key the back end can read (0x8000 set while it is down).
  int (*keyState)(int virtualKey, SHORT* state) = null_backend::NoKeys;
  // Shows a message box for the user and waits for the answer (IDOK, ...).
  int (*messageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type, int* answer) = null_backend::NoMessageBox;
  // Called again and again while the thread waits for something outside it
  // (a lock another process holds): a shown back end handles the events that
  // are pending, so that its windows stay drawn and answer meanwhile.
  void (*whileWaiting)() = null_backend::NothingPending;
  // Before such a wait, a shown back end puts up a window with text that says
  // what the run waits for, and Cancel; null text takes it down again once
  // the wait is over. waitCancelled answers 1 once the user pressed Cancel.
  void (*waitNotice)(const char* text) = null_backend::NoNotice;
  int (*waitCancelled)() = null_backend::NotCancelled;
  // A system colour (COLOR_*) as the desktop's theme draws it, so that what
  // the dialog paints itself matches the widgets around it.
  int (*systemColour)(int index, COLORREF* colour) = null_backend::NoColour;
};

// The back end in use: the headless one unless another was chosen.
const WindowBackend& ActiveWindowBackend();

// Chooses the back end; null goes back to the headless one. Only between dialogs.
void SelectWindowBackend(const WindowBackend* backend);

// What the window manager keeps of a window, as a back end reads it.

// Kinds of the predefined control classes; each has its own procedure.
enum class ControlKind { none, button, edit, staticText, scrollBar, comboBox, dialog };

struct ScrollState {
  int minimum = 0;
  int maximum = 100;  // a new bar control has the range 0 to 100
  int position = 0;
  UINT page = 0;
};

// The drawing surface of an owner-drawn control: a 32-bit top-down section
// selected into a memory drawing context, the same size as the control.
struct DrawSurface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  unsigned drawCount = 0;
};

struct DialogState {
  DLGPROC procedure = nullptr;
  bool ended = false;
  INT_PTR result = 0;
};

struct WindowRecord {
  HWND handle = nullptr;
  HWND parent = nullptr;
  WNDPROC procedure = nullptr;
  ControlKind kind = ControlKind::none;
  HINSTANCE instance = nullptr;
  HCURSOR classCursor = nullptr;
  std::string className;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  RECT rect{};  // pixels: screen for top-level windows, parent client for children
  LONG_PTR userData = 0;
  std::vector<HWND> children;  // creation order, which is the tab order
  bool destroying = false;

  // Control state; each control kind uses its own part.
  int check = 0;         // BST_* of a button
  bool pressed = false;  // a button between the press and the release of the left button
  ScrollState scroll;
  std::vector<std::string> items;  // list of a combo box
  int selection = -1;
  DrawSurface surface;

  DialogState dialog;  // kind == dialog only
};

// The record behind a handle, read only, or null for a handle that is not (or
// no longer) a window.
const WindowRecord* ReadWindowRecord(HWND window);

// Whether the window and all its ancestors are visible and enabled.
bool IsWindowReachable(const WindowRecord& record);

// The innermost modal dialog that is running, or null.
HWND ActiveModalDialog();

// The image of a cursor loaded from a module, or null (the arrow, or a handle
// that is not a loaded cursor).
const CursorTemplate* CursorImage(HCURSOR cursor);

// Nonclient metrics of top-level windows with a caption, in pixels.
constexpr int kFrameWidth = 3;
constexpr int kCaptionHeight = 19;
