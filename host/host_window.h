// The host's main window. The filter sends it command 10008 once the sheet is
// on the clipboard; the window then takes the sheet and writes it out.
#pragma once

#include <string>

#include "host/files/sheet_png.h"

#include "win32.h"

// What the main window does with the sheet, and what became of it.
struct SheetDelivery {
  std::string sheetPath;
  bool nameChosen = false;  // sheetPath is the name brelvo chose (--beside), never followed
  int scale = 1;
  int commandsReceived = 0;
  int written = 0;  // 1 once a sheet file was written
  int width = 0;    // the sheet's size as the filter made it, in pixels
  int height = 0;
  std::string error;  // why a received sheet could not be written
  // With keepPicture, the pixels of the sheet written, as its file holds them,
  // for the window that shows it: never the file read back, which others may
  // have replaced meanwhile.
  bool keepPicture = false;
  RgbPicture picture;
};

// Creates the main window; its commands report into delivery, which must
// outlive the window. Returns the window, or null.
HWND CreateHostWindow(SheetDelivery* delivery);

void DestroyHostWindow(HWND window);

// Empties the clipboard. Ours lives and dies with this process, so the host
// releases what is left on it before it ends rather than leave it to the exit.
void ReleaseClipboardContents();

// Takes the bitmap from the clipboard and writes it as delivery's PNG file.
// Returns 1, or 0 with delivery.error set. The clipboard keeps the bitmap.
int TakeSheetFromClipboard(HWND window, SheetDelivery& delivery);
