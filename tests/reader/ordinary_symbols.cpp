/*
 * Draws a page of separately encoded QR symbols by giving each one a cell of a near-square grid
 * and blackening its dark modules on a white picture. A count of 0 gives a picture with no rows.
 */
#include "ordinary_symbols.h"

#include <algorithm>
#include <string>

#include <qrcodegen/qrcodegen.hpp>

namespace reader_test {

brelvo_test::LumImage OrdinarySymbols(int count, int scale) {
  constexpr int kVersion = 2, kSide = 4 * kVersion + 17, kQuiet = 4, kCell = kSide + 2 * kQuiet;
  // The smallest square grid that holds count: 5 symbols take 3 columns and 2 rows.
  int columns = 1;
  while (columns * columns < count) ++columns;
  const int rows = (count + columns - 1) / columns;
  brelvo_test::LumImage picture;
  picture.width = columns * kCell * scale;
  picture.height = rows * kCell * scale;
  picture.pixels.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height), 255);
  for (int i = 0; i < count; ++i) {
    const std::string text = "label " + std::to_string(i) + " of " + std::to_string(count);
    // Both version bounds are kVersion, so each symbol is 25 modules wide and fits its 33-module
    // cell; a text too long for that makes the encoder throw.
    const qrcodegen::QrCode symbol = qrcodegen::QrCode::encodeSegments(qrcodegen::QrSegment::makeSegments(text.c_str()),
                                                                        qrcodegen::QrCode::Ecc::MEDIUM, kVersion, kVersion);
    const int left = (i % columns * kCell + kQuiet) * scale, top = (i / columns * kCell + kQuiet) * scale;
    for (int y = 0; y < kSide * scale; ++y)
      for (int x = 0; x < kSide * scale; ++x) {
        if (!symbol.getModule(x / scale, y / scale)) continue;
        picture.pixels[static_cast<std::size_t>(top + y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(left + x)] = 0;
      }
  }
  return picture;
}

}  // namespace reader_test
