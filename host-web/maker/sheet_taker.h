// The web host's main window: the filter sends it command 10008 once the sheet
// is on the clipboard, and the window keeps the sheet's pixels for the page,
// one byte a pixel (1 white, 0 black), top row first, as the filter made it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32.h"

struct TakenSheet {
  int commandsReceived = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> white;  // width * height
  std::string error;                // why a received sheet could not be taken
};

// Creates the main window; its commands fill sheet, which must outlive it.
HWND CreateSheetTaker(TakenSheet* sheet);

// Empties the clipboard, which the module keeps for as long as the page.
void ReleaseClipboardSheet();
