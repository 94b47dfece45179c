// The two-column zig-zag placement path, one codeword per call.
#include "qr/function_patterns.h"

namespace {

// Moves the cursor one module along the path. Returns 0 at the end of the path,
// leaving the cursor on its last module.
inline int Step(SymbolBuilder* b) {
  const std::int32_t n = b->side;
  // Left of the vertical timing column the odd column of a pair is its right one.
  const std::int32_t parity = b->cursorColumn <= 6 ? 1 : 0;
  if (b->cursorColumn % 2 == parity) {
    --b->cursorColumn;
  } else {
    const std::int32_t row = b->cursorRow + b->rowStep;
    if (row >= 0 && row < n) {
      b->cursorRow = row;
      ++b->cursorColumn;
    } else {
      if (b->cursorColumn == 0) return 0;
      b->rowStep = -b->rowStep;
      --b->cursorColumn;
      if (b->cursorColumn == 6) b->cursorColumn = 5;
    }
  }
  b->cursorPosition = b->matrix.modules + b->cursorRow * n + b->cursorColumn;
  return 1;
}

}  // namespace

void PlaceCodeword(SymbolBuilder* builder, std::uint8_t codeword) {
  for (int bit = 7; bit >= 0; --bit) {
    *builder->cursorPosition = static_cast<std::uint8_t>(1 - ((codeword >> bit) & 1));
    while (Step(builder) && *builder->cursorPosition != 1) {
    }
  }
}
