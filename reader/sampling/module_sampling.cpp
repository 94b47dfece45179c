/*
 * Samples a symbol in two stages. The first lays the grid in the picture and keeps the raw module
 * values, quiet zone included; the second turns those values into dark or light modules with a
 * sureness. Only the first needs the picture, so one laid grid can be read in several styles.
 * SampleSymbol runs both, with bend following in between because it replaces the values the second
 * stage reads.
 */
#include "reader/sampling/module_sampling.h"

#include <algorithm>
#include <cmath>

#include "qr/symbol_tables.h"
#include "reader/finding/finders_near_guess.h"
#include "reader/sampling/anchor_grid.h"
#include "reader/sampling/bend_following.h"
#include "reader/sampling/blind_patches.h"
#include "reader/sampling/blur_fit.h"
#include "reader/sampling/grid_fit.h"
#include "reader/sampling/module_thresholds.h"
#include "reader/sampling/symbol_layout.h"
#include "reader/sampling/timing_anchors.h"

int SampleGrid(const LumPicture& p, const Quad& rough, int version, const SamplingStyle& style, SampledGrid& sampled) {
  sampled = {};
  if (!IsWholePicture(p) || version < 1 || version > kVersionCount) return 0;
  const int side = 4 * version + 17;
  const FinderLook look = LookForFinders(p, rough, side);
  const PlanePoint square[4] = {{0, 0}, {static_cast<double>(side), 0}, {static_cast<double>(side), static_cast<double>(side)},
                                {0, static_cast<double>(side)}};
  Homography first;
  if (!FitHomography(square, look.turned.corner, 4, first)) return 0;

  AnchorGrid grid = LayOutAnchors(version, side);
  if (PlaceFinders(look, grid) < 2) return 0;
  Homography global = first;
  FitWholeSymbol(grid, first, global);
  // Timing lines that cannot be followed give nothing the grid as laid did not.
  if (style.timingAnchors) {
    if (PlaceTimingAnchors(p, global, side, grid) == 0) return 0;
    // The timing anchors add points to the fit, so it runs again before global goes to the
    // alignment search.
    FitWholeSymbol(grid, first, global);
  }
  FindAlignmentPatterns(p, version, style.nearAlignment, style.pastFolds, first, grid, global);
  // MapCells takes each anchor's picture point without asking whether it was found, so the gaps
  // must be filled before it runs.
  PlaceMissingAnchors(global, grid);
  sampled.cells = MapCells(grid, global);

  sampled.version = version;
  sampled.side = side;
  // The quiet zone around too: the blur fit needs the edge modules' neighbours.
  sampled.ringed = style.timingAnchors ? ReadThroughTimingLines(p, sampled.cells, side, kBlurReach)
                                       : ReadModuleValues(p, sampled.cells, side, kBlurReach);
  for (int c = 0; c < 4; ++c) sampled.fitted.corner[c] = MapPoint(global, square[c]);
  return 1;
}

void FollowBends(const LumPicture& p, SampledGrid& sampled) {
  if (sampled.side > 0) sampled.ringed = ReadFollowingBends(p, sampled.cells, sampled.side, kBlurReach);
}

void ReadSampledModules(const SampledGrid& sampled, const SamplingStyle& style, SampledModules& modules) {
  modules = {};
  const int side = sampled.side, version = sampled.version;
  const int span = side + 2 * kBlurReach;
  // A failed SampleGrid leaves version at 0 and ringed empty, so modules stays cleared here.
  if (version < 1 || sampled.ringed.size() != static_cast<std::size_t>(span * span)) return;
  modules.version = version;
  modules.side = side;
  std::vector<double> value(static_cast<std::size_t>(side * side));
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      // Cuts off the border: at side 25 the span is 29, and module (0, 0) comes from index 2 x 29
      // + 2 = 60.
      value[static_cast<std::size_t>(r * side + c)] = sampled.ringed[static_cast<std::size_t>((r + kBlurReach) * span + c + kBlurReach)];
    }
  // What every symbol of the version shows, for the blur fit, the spill and the blind patches.
  const bool needFixed = style.fitBlur || style.blindUnsure;
  const std::vector<std::int8_t> fixed = needFixed ? FixedModules(version) : std::vector<std::int8_t>{};
  // The patches without contrast are found in the values as sampled, before
  // any sharpening makes noise look like contrast.
  const std::vector<double> sampledValue = style.blindUnsure ? value : std::vector<double>{};
  const bool blurFitted = style.fitBlur && UndoFittedBlur(fixed, side, sampled.ringed, value);
  if (style.sharpen > 0) SharpenModules(style.sharpen, side, value);
  ThresholdModules(value, side, modules);
  // Needs the modules as first thresholded, so it follows ThresholdModules, and it starts again
  // from the ringed values, which neither the blur fit nor the sharpening has changed.
  if (blurFitted) CancelSpill(fixed, side, sampled.ringed, value, modules);
  if (style.blindUnsure) MarkBlindModules(sampledValue, fixed, side, modules);
}

int SampleSymbol(const LumPicture& p, const Quad& rough, int version, const SamplingStyle& style, SampledModules& modules,
                 Quad& fitted) {
  // On failure modules is left empty, while fitted keeps what the caller had in it.
  modules = {};
  SampledGrid sampled;
  if (!SampleGrid(p, rough, version, style, sampled)) return 0;
  if (style.followBends) FollowBends(p, sampled);
  ReadSampledModules(sampled, style, modules);
  fitted = sampled.fitted;
  return 1;
}
