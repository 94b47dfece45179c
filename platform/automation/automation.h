// Automation of headless dialogs: a driver plays the user and reads what the
// user would see. Used by the tests and by unattended runs of the host.
//
// A driver registered here runs once for every modal dialog that the headless
// back end shows, after WM_INITDIALOG and the first painting, on the thread that
// called DialogBoxParamA; its actions are delivered at once, each as the
// messages the real controls would send. When the driver returns and the dialog
// is still open, the dialog is cancelled as with Esc (WM_COMMAND IDCANCEL); a
// dialog that stays open even then ends with -1. Without a driver every dialog
// is cancelled that way as soon as it is shown. A dialog opened while a driver
// runs gets no driver of its own.
#pragma once

#include <cstdint>
#include <string>

#include "win32_dialog.h"

using AutomationDriver = void (*)(HWND dialog, void* context);

// Registers the driver for the dialogs to come (null: none). It stays until
// replaced.
void AutomationSetDialogDriver(AutomationDriver driver, void* context);

// Told as a modal dialog ends (EndDialog), whichever back end shows it and
// whoever closed it, before its controls change or go: the reads below still
// see what the dialog showed, and result is what DialogBoxParamA will return.
using AutomationEndObserver = void (*)(HWND dialog, INT_PTR result, void* context);

// Registers the observer for the dialogs to come (null: none).
void AutomationSetDialogEndObserver(AutomationEndObserver observer, void* context);

enum class AutomationButton { left, right, middle };
enum class AutomationKey { enter, escape, space };

// Actions. Each returns 1 when the input reached the dialog, 0 when the dialog
// has ended, the control does not exist or a user could not reach it (hidden or
// disabled).

// Moves the pointer to the control's centre and clicks the left button there.
int AutomationClick(HWND dialog, int controlId);
// A scroll action on a bar: its code (SB_*) and thumb position.
int AutomationScroll(HWND dialog, int barId, WORD code, int thumb);
// Picks entry index from a drop-down list.
int AutomationPickListEntry(HWND dialog, int listId, int index);
int AutomationPressKey(HWND dialog, AutomationKey key);
// Types characters into a control (read-only edits ignore them).
int AutomationType(HWND dialog, int controlId, const char* text);

// The pointer, in screen pixels (see GetWindowRect for where controls are);
// like a real pointer it stops at the edges of the screen (1024 by 768 headless).
int AutomationMoveMouse(POINT screen);
int AutomationPressButton(AutomationButton button);
int AutomationReleaseButton(AutomationButton button);
// One wheel turn: delta positive away from the user; shift as if Shift is held.
int AutomationTurnWheel(int delta, bool shift);

// Reads.
std::string AutomationText(HWND dialog, int controlId);
// BST_* of a button, or -1 without such a control.
int AutomationCheckState(HWND dialog, int controlId);

struct AutomationScrollBar {
  int minimum;
  int maximum;
  int position;
};
int AutomationScrollState(HWND dialog, int barId, AutomationScrollBar* state);

// 1 enabled, 0 disabled, -1 without such a control.
int AutomationIsEnabled(HWND dialog, int controlId);
// The id of the dialog's control that has the keyboard focus, or 0.
int AutomationFocusId(HWND dialog);
// The selected entry of a list, or -1; its text is AutomationText.
int AutomationListSelection(HWND dialog, int listId);
int AutomationListCount(HWND dialog, int listId);
// Screen centre of a control.
int AutomationControlCentre(HWND dialog, int controlId, POINT* centre);

// The pointer's shape: compare with LoadCursorA of the cursor in question.
HCURSOR AutomationCursor();
// The hot spot of a cursor loaded from a module; 0 for system cursors.
int AutomationCursorHotSpot(HCURSOR cursor, POINT* hotSpot);
// Whether the mouse is captured by the dialog or one of its controls.
bool AutomationHasCapture(HWND dialog);

// The pixels of an owner-drawn control as last drawn: 32 bits per pixel,
// 0x00RRGGBB, rows top-down, valid until the control next draws or goes.
struct AutomationSurface {
  const std::uint32_t* pixels;
  int width;
  int height;
  unsigned drawCount;  // drawings so far
};
int AutomationReadSurface(HWND dialog, int controlId, AutomationSurface* surface);
