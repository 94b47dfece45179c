// The seam between the window manager and what shows its windows. The window
// manager keeps all state and sends all messages; a back end only shows it and
// turns the user's input into the calls of input_delivery.h. The headless back
// end shows nothing and lets an automation driver play the user.
#pragma once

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
};

// The back end in use; the headless one unless another was chosen.
const WindowBackend& ActiveWindowBackend();

// Chooses the back end; null goes back to the headless one. Only between dialogs.
void SelectWindowBackend(const WindowBackend* backend);

const WindowBackend& HeadlessWindowBackend();
