// The grid of cells the symbols of one sheet are laid out in.
#pragma once

#include <cstdint>

struct GridShapeResult {
  std::int32_t columns;
  std::int32_t rows;
  std::int32_t cell;
};

// Columns, rows and cell size in pixels of the sheet for count symbols; all 0
// for a count outside 1 to 16 or a version index outside 0 to 39.
GridShapeResult GridShape(std::uint32_t count, std::int32_t versionIndex);
