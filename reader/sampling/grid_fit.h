// The grid fitted through the anchors, a mapping for each cell between
// four of them, and the modules' values read through it.
#pragma once

#include <vector>

#include "reader/picture/lum_picture.h"
#include "reader/picture/picture_warp.h"
#include "reader/sampling/anchor_grid.h"

// One mapping per cell of the anchor grid; modules beyond the outer anchors
// take the outer cells'.
struct CellMappings {
  int cells = 1;
  std::vector<double> lines;
  std::vector<Homography> maps;
  int cellOf(double coordinate) const {
    int c = 0;
    while (c + 1 < cells && coordinate > lines[static_cast<std::size_t>(c + 1)]) ++c;
    return c;
  }
};

CellMappings MapCells(const AnchorGrid& grid, const Homography& global);

// Each module's brightness: its centre counts twice, four points a fifth of a
// module out once each. With a border, the ring of quiet zone that far
// around the symbol too: (side + 2 border) squared values, row by row.
std::vector<double> ReadModuleValues(const LumPicture& p, const CellMappings& cells, int side, int border = 0);
