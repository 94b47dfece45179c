// Reading with zxing-cpp, the reader that gives each symbol's header.
#pragma once

#include <vector>

#include "reader/lum_picture.h"
#include "reader/symbol_read.h"

enum class ZxingMode {
  whole,   // any number of symbols anywhere, local-average threshold
  global,  // the same with one threshold for the whole picture
  pure,    // one upright symbol alone on white, as in a cell cut from a sheet
};

// Every valid QR symbol zxing-cpp finds, its corners in the picture's pixels.
std::vector<SymbolRead> ReadWithZxing(const LumPicture& picture, ZxingMode mode);
