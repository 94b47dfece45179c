// The sheet all symbols of an export are drawn on, and its hand-off to the host
// through the clipboard.
#pragma once

#include <cstdint>

#include "filter/grid_shape.h"
#include "qr/symbol_batch.h"
#include "win32.h"

// A white 32-bit bottom-up section of columns x rows cells, selected into its
// own memory drawing context. The run owns both until the hand-off.
struct SymbolSheet {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;  // what the context held before the sheet
  std::uint8_t* pixels;
  GridShapeResult grid;
};

// Makes the sheet for the grid, every pixel 0xFFFFFFFF. Returns 1, or 0 with
// nothing left behind.
int CreateSymbolSheet(GridShapeResult grid, SymbolSheet* sheet);

// Draws bitmap i of the plan into cell i (rows from the top, left to right) and
// frees it, for every one of the plan's count bitmaps, leaving each slot at the
// failure value. Returns 1, or 0 when a bitmap could not be drawn whole (it is
// freed all the same, and the sheet must not be handed on).
int DrawSymbols(SymbolSheet* sheet, SegmentPlan* plan);

// Releases the drawing context, puts the bitmap on the clipboard and then sends
// hostWindow WM_COMMAND 10008. A clipboard that another window holds open is
// tried again for about a second. When it cannot be opened or does not
// take the bitmap, the bitmap is deleted and no command is sent: the host would
// take whatever the clipboard held before. Returns 1 when the command was sent.
int HandOffToHost(SymbolSheet* sheet, HWND hostWindow);

// Releases whatever of the sheet is still held: its context and its bitmap.
void ReleaseSymbolSheet(SymbolSheet* sheet);
