// One symbol as a reader gave it back, with the Structured Append header it
// carried and where in which picture it was.
#pragma once

#include <cstdint>
#include <vector>

#include "reader/picture_warp.h"

enum class SymbolReader { zxing, zbar };

// Which way of looking found a symbol, from the first tried to the last.
enum class SearchPass {
  wholePicture,     // zxing-cpp over the picture as given
  gridCell,         // one cell of the grid, predicted from the symbols read, cut out upright
  enlarged,         // the picture at twice its size
  thresholded,      // the picture in black and white by local means
  globalThreshold,  // zxing-cpp with one threshold for the whole picture
  finderPatterns,   // the region outlined by three finder patterns we located, cut out upright
  zbarPlace,        // the region where zbar saw a symbol, cut out upright
};

struct SymbolRead {
  int picture = 0;         // index into the pictures given
  int position = -1;       // 0-based Structured Append position; -1 without a header
  int total = -1;          // symbols in the sequence; -1 without a header
  int parity = -1;         // the header's parity byte; -1 without a header
  char level = '?';        // error correction level, L M Q H
  std::vector<std::uint8_t> bytes;  // the byte-mode payload, binary exact
  Quad where;              // corners in the picture
  SymbolReader reader = SymbolReader::zxing;
  int version = 0;         // 0 when it could not be told
  SearchPass pass = SearchPass::wholePicture;
};

inline bool HasHeader(const SymbolRead& symbol) {
  return symbol.position >= 0 && symbol.total >= 1 && symbol.total <= 16 && symbol.position < symbol.total &&
         symbol.parity >= 0 && symbol.parity <= 255;
}
