// Inside the window manager: finding and changing the window records that the
// calls of win32_window.h and win32_dialog.h act on, shared by the controls, the
// dialog manager and the input delivery. Back ends read the records through
// window_backend.h only.
#pragma once

#include "window_backend.h"

// The record behind a handle, or null for a handle that is not (or no longer) a window.
WindowRecord* FindWindowRecord(HWND window);

// The parent that notifications go to, or null.
HWND NotifyParent(const WindowRecord& record);

// Sends WM_COMMAND (id, code) with the control's handle to its parent.
void NotifyCommand(const WindowRecord& record, WORD code);

// Screen rectangle of a window (its outer rectangle) and of its client area.
RECT ScreenRect(const WindowRecord& record);
POINT ClientOriginOnScreen(const WindowRecord& record);

// Height of a closed drop-down list: one line of the 10-point shell font (16
// pixels) with its frame.
constexpr int kComboClosedHeight = 24;

// The virtual screen of a back end without a screen of its own.
constexpr int kVirtualScreenWidth = 1024;
constexpr int kVirtualScreenHeight = 768;

// The screen that dialogs are centred on and the pointer stays on: the back
// end's, else the virtual one.
void ScreenSize(int* width, int* height);

// The topmost visible top-level window under a screen point (the newest), or null.
HWND TopLevelWindowAt(POINT screen);

// Whether mouse input passes through the window to its parent: statics without
// SS_NOTIFY and group boxes.
bool IsMouseTransparent(const WindowRecord& record);

// Procedures of the predefined classes.
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The class name under which dialogs are created.
constexpr const char* kDialogClassName = "#32770";

// Creates and releases the drawing surface of an owner-drawn control. Creation
// returns false when the context or the section cannot be had.
bool CreateDrawSurface(WindowRecord& record);
void ReleaseDrawSurface(WindowRecord& record);

// Sets the pointer cursor (what SetCursor does), telling the back end.
HCURSOR ChangeCursor(HCURSOR cursor);
HCURSOR CurrentCursor();
HCURSOR ArrowCursor();
