// The seam between the window manager and what shows its windows. The window
// manager keeps all state and sends all messages; a back end only shows it and
// turns the user's input into the calls of input_delivery.h. The headless back
// end shows nothing and lets an automation driver play the user.
#pragma once

#include "win32_input.h"
#include "win32_window.h"

struct WindowBackend {
  const char* name;
  // Shows the dialog (its WM_INITDIALOG has run) and runs its modal loop until
  // the dialog has ended. May return with the dialog still open; the dialog
  // manager then cancels it.
  void (*runModalLoop)(HWND dialog);
  // EndDialog was called: a back end that waits in its own loop leaves it.
  void (*dialogEnded)(HWND dialog);
  // A window came or went, or its text, check, scroll, list, enabled state or
  // focus changed: a shown back end updates its picture of it.
  void (*windowCreated)(HWND window);
  void (*windowDestroyed)(HWND window);
  void (*windowChanged)(HWND window);
  // An owner-drawn control has drawn into its surface.
  void (*surfaceDrawn)(HWND window);
  void (*cursorChanged)(HCURSOR cursor);

  // What a back end with a real screen answers for itself. Each may be null, and
  // each may answer 0: the window manager's own virtual screen then holds
  // (1024 x 768, dialogs where it placed them, the pointer where input left it,
  // the keys as automation holds them, message boxes closed by automation).

  // The screen's size in pixels.
  int (*screenSize)(int* width, int* height);
  // Dialog base units of a template font (points at the screen's resolution).
  int (*dialogBaseUnits)(const char* fontName, int pointSize, int* baseX, int* baseY);
  // Where a shown top-level window really is: its outer rectangle (frame
  // included) and its client area's origin, in screen pixels.
  int (*windowPlace)(HWND window, RECT* outer, POINT* clientOrigin);
  // The pointer's real position.
  int (*pointerPosition)(POINT* screen);
  // SetCapture or ReleaseCapture changed the capture holder (null: none).
  void (*captureChanged)(HWND capture);
  // GetKeyState of a key the back end can read (0x8000 set while it is down).
  int (*keyState)(int virtualKey, SHORT* state);
  // Shows a message box for the user and waits for the answer (IDOK, ...).
  int (*messageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type, int* answer);
};

// The back end in use; the headless one unless another was chosen.
const WindowBackend& ActiveWindowBackend();

// Chooses the back end; null goes back to the headless one. Only between dialogs.
void SelectWindowBackend(const WindowBackend* backend);

const WindowBackend& HeadlessWindowBackend();
