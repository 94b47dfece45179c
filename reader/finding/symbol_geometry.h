// What the QR standard and the sheet's layout fix about a symbol: data
// capacity per version and level (from the encoder's tables), the segment
// header, the grid.
#pragma once

#include <cstdint>

#include "reader/picture/lum_picture.h"
#include "reader/picture/picture_warp.h"

constexpr int kMaxSymbols = 16;
constexpr int kQuietZone = 4;  // modules of white around each symbol on a sheet

inline int SymbolSide(int version) { return 4 * version + 17; }

// Data codewords of a version (1 to 40) at a level ('L', 'M', 'Q', 'H'); 0 otherwise.
int DataCodewords(int version, char level);

// Record bytes one symbol carries: the capacity less the Structured Append
// header and the byte-mode count (one byte for versions 1 to 9, two after).
int SymbolPayload(int version, char level);

// The version whose full symbol carries exactly payload record bytes at
// level; 0 when none does.
int VersionOfFullPayload(char level, int payload);

// Columns of the sheet's grid for a sequence of total symbols.
int GridColumns(int total);

// The version whose timing patterns best fit the symbol at quad in the
// picture; 0 when none fits clearly.
int VersionFromTiming(const LumPicture& picture, const Quad& quad);
