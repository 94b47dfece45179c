// Finder patterns located on our own, for pictures where neither reader
// locates a symbol: the three 1:1:3:1:1 squares in the corners of each
// symbol, grouped into the symbol they belong to.
#pragma once

#include <cstddef>
#include <vector>

#include "reader/picture/lum_picture.h"
#include "reader/picture/picture_warp.h"

struct FinderPattern {
  PlanePoint centre;
  double module = 0;  // estimated pixels per module
  int rows = 0;       // how many scan rows saw it
};

// Every finder pattern in a black and white picture (0 black, 255 white),
// at most a few hundred: those seen on most rows. found, when given, is told
// how many there were before that cut, which says how many symbols the
// picture may hold. fewerRows, when given, gets those seen on fewer rows but
// on at least as many as their modules are pixels, at most a few hundred,
// most rows first: where modules are two pixels or so, real patterns among
// many more chance ones.
std::vector<FinderPattern> FindFinderPatterns(const LumPicture& blackAndWhite, std::size_t* found = nullptr,
                                              std::vector<FinderPattern>* fewerRows = nullptr);

// A symbol outlined by three of its finder patterns: the corners of the
// symbol (top left, top right, bottom right, bottom left, in the symbol's own
// orientation) and the module size.
struct FinderTriple {
  Quad corners;
  double module = 0;
  // The patterns themselves: top left, top right, bottom left.
  FinderPattern finder[3];
};

// Groups patterns into symbols: three of a like module size at the corners of
// a right angle with equal legs. Each pair of patterns close enough to be a
// leg looks for the third only near the two places that make a right angle,
// so the work grows with the pairs, not with every three patterns. Past
// twenty thousand outlines the picture holds more symbols than a sheet: none
// is given back, and tooMany, when given, is set.
std::vector<FinderTriple> GroupFinderPatterns(const std::vector<FinderPattern>& patterns, bool* tooMany = nullptr);

// How surely the timing patterns run where the triple puts them, 0 to 1: from
// each pattern along its arms towards its partners the modules alternate
// dark and light. Looked at only near each pattern, at the pattern's own
// module size, which tilt and a lens leave nearly true there; patterns of
// neighbouring symbols grouped by chance show quiet zone or data instead.
double TimingEvidence(const LumPicture& blackAndWhite, const FinderTriple& triple);

// 1 when the timing patterns surely run where the triple puts them, as a
// symbol's own do.
int ShowsTiming(const LumPicture& blackAndWhite, const FinderTriple& triple);

// The version whose side the triple's patterns are apart, about; 0 when a
// pattern's outline is not clear. Each module is measured across the
// patterns themselves, bleed free: blur and a threshold widen every dark
// ring as much as they narrow the light ring inside it, so a module from
// the scan rows' runs comes out a tenth large and a large version several
// too small.
int VersionFromFinders(const LumPicture& blackAndWhite, const FinderTriple& triple);

// Triples with their timing patterns in place first, best fit first; then
// the others, those whose arms show more timing first.
void RankByTiming(const LumPicture& blackAndWhite, std::vector<FinderTriple>& triples);
