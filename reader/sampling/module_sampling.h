// Our own sampling of one symbol's modules in a picture. From a first guess
// of its corners the grid is fitted locally: the three finder patterns and
// every alignment pattern of the version are looked for where the guess and
// the patterns found so far put them, and each cell between four of them
// gets its own mapping, so that perspective and a lens's bulge are followed
// piece by piece. Each module is compared with a threshold of its own
// neighbourhood, and how sure that comparison is is kept.
#pragma once

#include <vector>

#include "reader/decoding/symbol_decoding.h"
#include "reader/picture/lum_picture.h"
#include "reader/picture/picture_warp.h"
#include "reader/sampling/grid_fit.h"

// Ways of sampling the same place: each reads some pictures the other cannot.
struct SamplingStyle {
  double sharpen = 0;         // takes this share of the neighbours' mean out of each module, against blur
  bool nearAlignment = false;  // looks for each alignment pattern only a module from where its neighbours put it
  bool fitBlur = false;        // undoes the blur as the symbol's fixed patterns measure it
  bool blindUnsure = true;     // modules in a patch without contrast (glare, deep shadow) read as unsure
  bool followBends = false;    // each small tile of modules moved to where it shows most contrast, for a fold or curl
  bool pastFolds = false;      // each alignment pattern looked for modules off its prediction too, past a fold
  bool timingAnchors = false;  // every timing module found where it is, the lines' bends carried between the anchors
};

// The values of a symbol's modules where its grid was laid, and of the
// quiet zone two modules around: each style reads them its own way.
struct SampledGrid {
  int version = 0, side = 0;
  std::vector<double> ringed;  // (side + 4) squared, row by row, the symbol's top left at (2, 2)
  Quad fitted;                 // the corners as fitted
  CellMappings cells;          // the grid through the anchors
};

// Lays the grid of the symbol of version whose corners (top left, top right,
// bottom right, bottom left, in any turn) are roughly at guess, and samples
// it. Returns 0 when no finder pattern fits, or, laid through the timing
// lines, when neither line can be followed.
int SampleGrid(const LumPicture& picture, const Quad& guess, int version, const SamplingStyle& style, SampledGrid& sampled);

// The same grid sampled again with each tile of modules moved to follow a
// bend between the anchors.
void FollowBends(const LumPicture& picture, SampledGrid& sampled);

// Each module dark or light and how sure, in style (its sharpening and blur fit).
void ReadSampledModules(const SampledGrid& sampled, const SamplingStyle& style, SampledModules& modules);

// Samples the symbol of version whose corners (top left, top right, bottom
// right, bottom left, in any turn) are roughly at guess. Returns 1 with
// modules filled, and the corners as fitted; 0 as SampleGrid returns it.
int SampleSymbol(const LumPicture& picture, const Quad& guess, int version, const SamplingStyle& style,
                 SampledModules& modules, Quad& fitted);
