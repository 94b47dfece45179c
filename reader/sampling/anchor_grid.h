// The anchors a symbol's grid is laid on: the finders found, then every
// alignment pattern of the version looked for where the patterns placed so
// far put it, and those not found placed by their neighbours.
#pragma once

#include <vector>

#include "reader/finding/finders_near_guess.h"
#include "reader/picture/lum_picture.h"
#include "reader/picture/picture_warp.h"

struct Anchor {
  PlanePoint module;   // in module coordinates
  PlanePoint picture;  // where it was found, or predicted
  bool found = false;
};

// The anchor grid: alignment centres, with the finders standing in at three
// corners (version 1: the four corners' finder centres).
struct AnchorGrid {
  std::vector<double> lines;  // module coordinate of each row and column of anchors
  int k = 0;
  std::vector<Anchor> anchors;
  // The finders' outer edges: their local module size, which fixes tilt
  // before the alignment patterns are found.
  std::vector<PlanePoint> edgeModule, edgePicture;
  Anchor& at(int i, int j) { return anchors[static_cast<std::size_t>(j * k + i)]; }
  const Anchor& at(int i, int j) const { return anchors[static_cast<std::size_t>(j * k + i)]; }
  bool isFinder(int i, int j) const { return (i == 0 && j == 0) || (i == k - 1 && j == 0) || (i == 0 && j == k - 1); }
};

// The anchors of version, none found yet.
AnchorGrid LayOutAnchors(int version, int side);

// Puts the finders found onto their anchors; returns how many fit.
int PlaceFinders(const FinderLook& look, AnchorGrid& grid);

// The mapping of the whole symbol through the anchors found; with fewer than
// four, the first guess's perspective moved onto the finders.
int FitWholeSymbol(const AnchorGrid& grid, const Homography& first, Homography& h);

// The alignment patterns outwards from the top left, each predicted from the
// patterns already placed around it; global is refitted after each found.
// pastFolds: one found near its prediction is looked for further out too.
void FindAlignmentPatterns(const LumPicture& p, int version, bool nearAlignment, bool pastFolds, const Homography& first,
                           AnchorGrid& grid, Homography& global);

// Anchors not found are placed by their found neighbours where they have
// three, which follow a bent page better than the fit of the whole.
void PlaceMissingAnchors(const Homography& global, AnchorGrid& grid);
