// The two-column zig-zag placement path, one codeword per call.
#include "qr/module_placement.h"

void PlaceCodeword(SymbolBuilder* builder, std::uint8_t codeword) {
  // The cursor lives in locals here: every module write could alias the
  // builder's fields otherwise, and the path would be reloaded at each step.
  const std::int32_t n = builder->side;
  std::uint8_t* const modules = builder->matrix.modules;
  std::int32_t x = builder->cursorColumn;
  std::int32_t y = builder->cursorRow;
  std::int32_t rowStep = builder->rowStep;
  std::uint8_t* position = builder->cursorPosition;
  for (int bit = 7; bit >= 0; --bit) {
    *position = ((codeword >> bit) & 1) != 0 ? kDarkDataModule : kLightDataModule;
    // Advance until the cursor stands on a free module, or the path ends.
    for (;;) {
      // Left of the vertical timing column the odd column of a pair is its right one.
      const std::int32_t parity = x <= 6 ? 1 : 0;
      if ((x & 1) == parity) {
        --x;
      } else if (y + rowStep >= 0 && y + rowStep < n) {
        y += rowStep;
        ++x;
      } else if (x == 0) {
        break;  // end of the path: the cursor stays on its last module
      } else {
        rowStep = -rowStep;
        --x;
        if (x == 6) x = 5;
      }
      position = modules + y * n + x;
      if (*position == kFreeModule) break;
    }
  }
  builder->cursorColumn = x;
  builder->cursorRow = y;
  builder->rowStep = rowStep;
  builder->cursorPosition = position;
}
