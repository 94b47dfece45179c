/*
 * Fits one homography to each cell between four anchors, then reads every module's brightness
 * through the mapping of the cell that holds its centre. MapCells comes first, because
 * ReadModuleValues finds that cell from the anchor lines copied into the mappings. Both index the
 * maps as cell row times cells plus cell column.
 */
#include "reader/sampling/grid_fit.h"

#include <algorithm>
#include <cmath>

#include "reader/picture/pattern_fit.h"

CellMappings MapCells(const AnchorGrid& grid, const Homography& global) {
  const int k = grid.k;
  CellMappings cells;
  cells.cells = std::max(k - 1, 1);
  cells.lines = grid.lines;
  cells.maps.assign(static_cast<std::size_t>(cells.cells * cells.cells), global);
  if (k >= 2) {
    for (int j = 0; j + 1 < k; ++j)
      for (int i = 0; i + 1 < k; ++i) {
        const PlanePoint m[4] = {grid.at(i, j).module, grid.at(i + 1, j).module, grid.at(i + 1, j + 1).module,
                                 grid.at(i, j + 1).module};
        const PlanePoint q[4] = {grid.at(i, j).picture, grid.at(i + 1, j).picture, grid.at(i + 1, j + 1).picture,
                                 grid.at(i, j + 1).picture};
        Homography h;
        // Each cell starts with the global mapping, so one whose four corners allow no fit simply
        // keeps it.
        if (FitHomography(m, q, 4, h)) cells.maps[static_cast<std::size_t>(j * cells.cells + i)] = h;
      }
  }
  return cells;
}

std::vector<double> ReadModuleValues(const LumPicture& p, const CellMappings& cells, int side, int border) {
  const int span = side + 2 * border;
  std::vector<double> value(static_cast<std::size_t>(span * span));
  for (int r = -border; r < side + border; ++r) {
    const int cj = cells.cellOf(r + 0.5);
    for (int c = -border; c < side + border; ++c) {
      const Homography& h = cells.maps[static_cast<std::size_t>(cj * cells.cells + cells.cellOf(c + 0.5))];
      double sum = 0;
      const PlanePoint centre = Apply(h, c + 0.5, r + 0.5);
      sum += 2 * Pixel(p, centre.x, centre.y);
      for (auto [du, dv] : {std::pair{-0.2, 0.0}, std::pair{0.2, 0.0}, std::pair{0.0, -0.2}, std::pair{0.0, 0.2}}) {
        const PlanePoint q = Apply(h, c + 0.5 + du, r + 0.5 + dv);
        sum += Pixel(p, q.x, q.y);
      }
      // The weights add up to 2 + 4 = 6. The border shifts the index, as r and c start at -border.
      value[static_cast<std::size_t>((r + border) * span + c + border)] = sum / 6;
    }
  }
  return value;
}
