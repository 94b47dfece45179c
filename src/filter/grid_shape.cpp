// The grid the symbols are laid out in: as square as the count allows, never
// more than 4 columns.
#include "filter/grid_shape.h"

#include "qr/symbol_batch.h"
#include "qr/symbol_tables.h"

GridShapeResult GridShape(std::uint32_t count, std::int32_t versionIndex) {
  // Checked first: the cell of a version index far out of range would overflow.
  if (count < 1 || count > kMaxSymbols || versionIndex < 0 || versionIndex >= kVersionCount) return {0, 0, 0};
  // A symbol side with its 4-module quiet zone on each side, one pixel a module.
  const std::int32_t cell = 4 * versionIndex + 29;
  const std::int32_t columns = count == 1 ? 1 : count <= 4 ? 2 : count <= 9 ? 3 : 4;
  const std::int32_t rows = (static_cast<std::int32_t>(count) - 1) / columns + 1;
  return {columns, rows, cell};
}
