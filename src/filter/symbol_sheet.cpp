// The symbol sheet: a white section in a memory context, the symbols blitted
// one pixel a module, and the hand-off through the clipboard.
#include "filter/symbol_sheet.h"

#include <cstring>

#include "interface/host_interface.h"
#include "portable_calls.h"
#include "win32.h"

namespace {

// Has the layout of BITMAPINFO, which CreateSymbolSheet casts it to.
struct SheetHeader {
  BITMAPINFOHEADER header;
  RGBQUAD colours[1];
};

// Two pixels per millimetre, so a one-pixel module measures half a millimetre.
constexpr LONG kSheetPixelsPerMetre = 2000;

// Clipboard viewers and history tools hold the clipboard open for a few
// milliseconds at a time: it is tried again for about a second before the
// hand-off gives up.
constexpr DWORD kClipboardPatienceMs = 1000;
constexpr DWORD kClipboardRetryEveryMs = 10;

bool OpenClipboardPatiently() {
  const DWORD start = ProcessClock();
  while (OpenClipboard(nullptr) == FALSE) {
    if (ProcessClock() - start >= kClipboardPatienceMs * (kProcessClockTicksPerSecond / 1000)) return false;
    PauseThread(kClipboardRetryEveryMs);
  }
  return true;
}

// The bitmap must leave the context before it can be deleted or given to the clipboard, so the
// previous object goes back in first. The null context makes a later call return at once.
void ReleaseContext(SymbolSheet* sheet) {
  if (sheet->dc == nullptr) return;
  SelectObject(sheet->dc, sheet->previous);
  DeleteDC(sheet->dc);
  sheet->dc = nullptr;
  sheet->previous = nullptr;
}

// Whether the block holds the 1-bit bitmap its header describes, rows and all.
bool IsWholeSymbolBlock(HGLOBAL block, const std::uint8_t* bytes) {
  BITMAPINFOHEADER header;
  const SIZE_T size = GlobalSize(block);
  // Comes before the copy below, which would otherwise read past a short block.
  if (size < static_cast<SIZE_T>(kSymbolBitmapHeaderSize)) return false;
  std::memcpy(&header, bytes, sizeof header);
  if (header.biSize != sizeof header || header.biBitCount != 1 || header.biWidth <= 0 || header.biHeight <= 0) {
    return false;
  }
  // Rows of 1-bit pixels fill whole 32-bit words: width 29 takes 4 bytes, width 33 takes 8. The
  // 64-bit type keeps the product with the height from wrapping.
  const std::uint64_t stride = (std::uint64_t{static_cast<std::uint32_t>(header.biWidth)} + 31) / 32 * 4;
  return kSymbolBitmapHeaderSize + stride * static_cast<std::uint32_t>(header.biHeight) <= size;
}

// Draws one symbol block into its cell; false when it is not a whole bitmap.
bool DrawOneSymbol(const SymbolSheet& sheet, HGLOBAL block, std::uint32_t index) {
  auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
  if (bytes == nullptr) return false;
  bool drawn = false;
  if (IsWholeSymbolBlock(block, bytes)) {
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes);
    const std::int32_t columns = sheet.grid.columns;
    const std::int32_t cell = sheet.grid.cell;
    // With 3 columns and a cell of 29, index 5 is column 2 of row 1: left 58, top 29.
    const int left = static_cast<int>(index % columns) * cell;
    const int top = static_cast<int>(index / columns) * cell;
    drawn = StretchDIBits(sheet.dc, left, top, cell, cell, 0, 0, info->bmiHeader.biWidth, info->bmiHeader.biHeight,
                          bytes + kSymbolBitmapHeaderSize, info, DIB_RGB_COLORS, SRCCOPY) != 0;
    // The blit must be done with the block's memory before it is freed.
    GdiFlush();
  }
  GlobalUnlock(block);
  return drawn;
}

}  // namespace

int CreateSymbolSheet(GridShapeResult grid, SymbolSheet* sheet) {
  *sheet = SymbolSheet{};
  // GridShape answers a count or version index out of range with zeros, which end here.
  if (grid.columns <= 0 || grid.rows <= 0 || grid.cell <= 0) return 0;
  sheet->grid = grid;
  sheet->dc = CreateCompatibleDC(nullptr);
  if (sheet->dc == nullptr) return 0;

  SheetHeader header{};
  header.header.biSize = sizeof(BITMAPINFOHEADER);
  header.header.biWidth = grid.cell * grid.columns;
  header.header.biHeight = grid.cell * grid.rows;
  header.header.biPlanes = 1;
  header.header.biBitCount = 32;
  header.header.biCompression = BI_RGB;
  header.header.biXPelsPerMeter = kSheetPixelsPerMetre;
  header.header.biYPelsPerMeter = kSheetPixelsPerMetre;
  header.colours[0] = RGBQUAD{0xFF, 0xFF, 0xFF, 0xFF};
  void* bits = nullptr;
  sheet->bitmap =
      CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (sheet->bitmap == nullptr) {
    ReleaseSymbolSheet(sheet);
    return 0;
  }
  sheet->previous = SelectObject(sheet->dc, sheet->bitmap);
  if (sheet->previous == nullptr) {
    ReleaseSymbolSheet(sheet);
    return 0;
  }
  sheet->pixels = static_cast<std::uint8_t*>(bits);
  // Rows of 4-byte pixels need no padding, so the product covers the section.
  const std::size_t bytes = std::size_t{4} * static_cast<std::size_t>(header.header.biWidth) *
                            static_cast<std::size_t>(header.header.biHeight);
  // Cells without a symbol stay white, such as the sixth when 5 symbols lie in 3 columns and 2
  // rows.
  std::memset(sheet->pixels, 0xFF, bytes);
  return 1;
}

// A failure does not end the loop, since the blocks after it still have to be freed.
int DrawSymbols(SymbolSheet* sheet, SegmentPlan* plan) {
  int whole = 1;
  for (std::uint32_t i = 0; i < plan->count && i < kMaxSymbols; ++i) {
    const HGLOBAL block = plan->bitmaps[i];
    if (block == kSymbolBitmapFailure || block == nullptr) {
      whole = 0;
      continue;
    }
    if (!DrawOneSymbol(*sheet, block, i)) whole = 0;
    GlobalFree(block);
    // Keeps a later pass from drawing or freeing the block again.
    plan->bitmaps[i] = kSymbolBitmapFailure;
  }
  return whole;
}

int HandOffToHost(SymbolSheet* sheet, HWND hostWindow) {
  ReleaseContext(sheet);
  if (!OpenClipboardPatiently()) {
    ReleaseSymbolSheet(sheet);
    return 0;
  }
  EmptyClipboard();
  const bool taken = SetClipboardData(CF_BITMAP, sheet->bitmap) != nullptr;
  CloseClipboard();
  if (!taken) {
    ReleaseSymbolSheet(sheet);
    return 0;
  }
  // The clipboard owns the bitmap now.
  sheet->bitmap = nullptr;
  sheet->pixels = nullptr;
  SendMessageA(hostWindow, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(kHostCommandTakeSheet), 0), 0);
  return 1;
}

// Takes a sheet that is part made, handed off or already released, because null fields are
// skipped.
void ReleaseSymbolSheet(SymbolSheet* sheet) {
  ReleaseContext(sheet);
  if (sheet->bitmap != nullptr) DeleteObject(sheet->bitmap);
  sheet->bitmap = nullptr;
  sheet->pixels = nullptr;
}
