/*
 * Turns one segment into a two-colour bitmap held in a single movable memory block. The segment is
 * first encoded into a builder on the stack, whose side then fixes the width, the row stride and
 * the size of the block. Header, palette and pixel rows are written while the block is locked.
 * Each failure gives back kSymbolBitmapFailure, so a caller gets either that value or a finished,
 * unlocked block to free.
 */
#include <cstring>

#include "qr/encode_symbol.h"
#include "qr/symbol_bitmap.h"
#include "win32.h"

namespace {

constexpr int kQuietZone = 4;
constexpr LONG kPixelsPerMeter = 4000;

// Rows of a 1-bit bitmap are padded to whole 32-bit words.
constexpr std::uint32_t RowStride(std::uint32_t width) { return ((width + 7) / 8 + 3) / 4 * 4; }

static_assert(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) == kSymbolBitmapHeaderSize);
// Side 21 gives width 29: 4 bytes a row, 4 * 29 + 48 = 164. Width 65 needs 9 bytes, padded to 12.
static_assert(RowStride(21 + 8) * (21 + 8) + kSymbolBitmapHeaderSize == 164);
static_assert(RowStride(57 + 8) == 12);
static_assert(RowStride(177 + 8) * (177 + 8) + kSymbolBitmapHeaderSize == 4488);

}  // namespace

SymbolBitmap EncodeSymbolBitmap(std::uint32_t length, ErrorLevel level, const std::uint8_t* bytes,
                                std::int32_t versionRequest) {
  // EncodeSymbol refuses a level or a version request outside the tables, but
  // reads the first byte whatever the length.
  if (bytes == nullptr) return kSymbolBitmapFailure;
  SymbolBuilder builder;
  std::memset(&builder, 0, sizeof(builder));
  if (EncodeSymbol(&builder, versionRequest, length, level, bytes) == 0) return kSymbolBitmapFailure;

  const std::int32_t side = builder.side;
  const std::uint32_t width = static_cast<std::uint32_t>(side) + 2 * kQuietZone;
  const std::uint32_t stride = RowStride(width);
  const std::uint32_t pixelBytes = stride * width;

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kSymbolBitmapHeaderSize + pixelBytes);
  if (block == nullptr) return kSymbolBitmapFailure;
  auto* memory = static_cast<std::uint8_t*>(GlobalLock(block));
  if (memory == nullptr) {
    GlobalFree(block);
    return kSymbolBitmapFailure;
  }

  // The image size may stay 0 because the rows are uncompressed (BI_RGB).
  const BITMAPINFOHEADER header{40,
                                static_cast<LONG>(width),
                                static_cast<LONG>(width),  // positive: bottom-up rows
                                1,
                                1,
                                BI_RGB,
                                0,
                                kPixelsPerMeter,
                                kPixelsPerMeter,
                                2,
                                2};
  const RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  std::memcpy(memory, &header, sizeof(header));
  std::memcpy(memory + sizeof(header), palette, sizeof(palette));

  // All white first, padding bits included; dark modules then clear their bit.
  std::uint8_t* pixels = memory + kSymbolBitmapHeaderSize;
  std::memset(pixels, 0xFF, pixelBytes);
  const std::uint8_t* module = builder.matrix.modules;
  for (std::int32_t r = 0; r < side; ++r) {
    // Matrix rows run top-down, bitmap rows bottom-up. With side 21, matrix row 0 lands in bitmap
    // row 24 and row 20 in row 4, leaving four white rows at either end.
    std::uint8_t* row = pixels + static_cast<std::size_t>(side + kQuietZone - 1 - r) * stride;
    for (std::int32_t c = 0; c < side; ++c, ++module) {
      if ((*module & kModuleLightBit) != 0) continue;
      const std::int32_t x = c + kQuietZone;
      // The leftmost pixel is the highest bit: column 0 has x = 4 and clears 0x08 of byte 0.
      row[x / 8] &= static_cast<std::uint8_t>(~(0x80u >> (x % 8)));
    }
  }

  GlobalUnlock(block);
  return block;
}
