// The three finder patterns of one symbol looked for near where a rough
// guess of its corners puts them, fitted as patterns of rings: the start
// of sampling a symbol whose place is roughly known.
#pragma once

#include "reader/picture/lum_picture.h"
#include "reader/picture/picture_warp.h"

// The finder patterns near the corners of a guess, and the guess turned by
// quarter turns so that they sit where the symbol's own top left, top right
// and bottom left are.
struct FinderLook {
  Quad turned;
  PlanePoint centre[3];  // top left, top right, bottom left of the turned symbol
  double fit[3] = {};
  // The outer edges of each pattern, where they cross its middle row and
  // column, in the turned symbol's modules: the local size of the modules,
  // which under tilt differs from pattern to pattern.
  PlanePoint edgeModule[3][4], edgePicture[3][4];
  bool edgeFound[3][4] = {};
};

// Looks for the finders of a symbol of side modules whose corners are
// roughly at guess; their fits say which were found.
FinderLook LookForFinders(const LumPicture& p, const Quad& guess, int side);
