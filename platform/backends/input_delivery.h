// Inside the window manager: the user's input, turned into the messages the
// real system would send. Every back end feeds its input through these calls,
// so a dialog procedure sees the same messages whichever back end runs it.
#pragma once

#include "win32_dialog.h"

enum class MouseButton { left, right, middle };
enum class UserKey { enter, escape, space };

// The window that mouse input at a screen point goes to: the capture holder,
// else the deepest visible, enabled child under the point that does not let
// mouse input through, else its parent; null over nothing or over a disabled
// top-level window.
HWND MouseTarget(POINT screen);

// Moves the pointer, kept on the screen: WM_SETCURSOR (without capture) and WM_MOUSEMOVE to the
// target. Returns 1 when a window received it.
int DeliverMouseMove(POINT screen);

// Presses or releases a button at the pointer's position.
int DeliverMouseButton(MouseButton button, bool down);

// One wheel notch (delta in multiples of 120, positive away from the user), to
// the focus window or else the active dialog; unhandled turns travel up to the
// dialog. shift sets MK_SHIFT.
int DeliverWheel(int delta, bool shift);

// Enter presses the focused push button or else the default button (BS_DEFPUSHBUTTON,
// else IDOK); Esc sends IDCANCEL. Nothing happens when that button is disabled.
// Space clicks the focused button (push, check or radio), and nothing else.
int DeliverKey(HWND dialog, UserKey key);

// The user asked to close a top-level window (the window manager's close box,
// Alt+F4): WM_CLOSE, which a dialog takes as Cancel. Nothing happens for a
// window that is disabled (a modal dialog's owner).
int DeliverClose(HWND window);

// A scroll action on a bar control: WM_HSCROLL or WM_VSCROLL to its parent with
// the code and the thumb position; the bar itself does not move.
int DeliverScrollAction(HWND bar, WORD code, int thumb);

// Picks entry index of a drop-down list: the list takes the focus and the
// selection, and its parent hears CBN_SELCHANGE.
int DeliverListPick(HWND list, int index);

// The user moved the keyboard focus to a control (Tab, or a click on a control
// that takes the focus itself). Nothing happens for a control a user could not reach.
int DeliverFocus(HWND control);

// Characters typed into the focus window, which is first set to target.
int DeliverTyping(HWND target, const char* text);

// The pressed mouse buttons as MK_* flags.
WPARAM MouseKeyFlags();
