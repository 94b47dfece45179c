// Inside the window manager: the window records that the calls of
// win32_window.h and win32_dialog.h act on, shared by the controls, the dialog
// manager, the input delivery and the back ends. Not part of the public calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32_dialog.h"
#include "win32_window.h"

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

// The record behind a handle, or null for a handle that is not (or no longer) a window.
WindowRecord* FindWindowRecord(HWND window);

// The parent that notifications go to, or null.
HWND NotifyParent(const WindowRecord& record);

// Sends WM_COMMAND (id, code) with the control's handle to its parent.
void NotifyCommand(const WindowRecord& record, WORD code);

// Screen rectangle of a window (its outer rectangle) and of its client area.
RECT ScreenRect(const WindowRecord& record);
POINT ClientOriginOnScreen(const WindowRecord& record);

// Nonclient metrics of top-level windows with a caption, in pixels.
constexpr int kFrameWidth = 3;
constexpr int kCaptionHeight = 19;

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

// The innermost modal dialog that is running, or null.
HWND ActiveModalDialog();

// Whether the window and all its ancestors are visible and enabled.
bool IsWindowReachable(const WindowRecord& record);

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
