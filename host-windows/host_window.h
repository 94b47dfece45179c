// The host's main window. The filter sends it command 10008 once the sheet is
// on the clipboard; the window then takes the sheet and writes it out. Its
// timer drives the dialog player while the filter's dialog is up.
#pragma once

#include <windows.h>

#include <string>

#include "host-windows/command_line.h"
#include "host-windows/dialog_player.h"

// The class of the main window; any other window of the thread that is no
// dialog is the filter's.
inline constexpr wchar_t kHostWindowClass[] = L"BrelvoHostMain";

struct SheetDelivery {
  std::wstring sheetPath;
  SheetFormat format = SheetFormat::bmp;
  int commandsReceived = 0;
  int written = 0;  // 1 once a sheet file was written
  int width = 0;    // the sheet's size in pixels
  int height = 0;
  std::string error;  // why a received sheet could not be written (UTF-8)
};

struct HostWindowState {
  SheetDelivery delivery;
  DialogPlayer player;
};

// Creates the main window with the filter's title as its caption, shown, with
// the player's timer running; state must outlive the window. Returns the
// window, or null.
HWND CreateHostWindow(const std::string& title, HostWindowState* state);

void DestroyHostWindow(HWND window);
