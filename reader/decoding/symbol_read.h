// One symbol as a reader gave it back, with the Structured Append header it
// carried and where in which picture it was.
#pragma once

#include <cstdint>
#include <vector>

#include "reader/picture/picture_warp.h"

// The way that read a symbol: our own sampling and decoding, or a library.
enum class SymbolReader { own, zxing, zbar };

// Which way of looking found a symbol, from the first tried to the last.
enum class SearchPass {
  wholePicture,     // zxing-cpp over the picture as given
  gridCell,         // one cell of the grid, predicted from the symbols read, cut out upright
  enlarged,         // the picture at twice its size
  thresholded,      // the picture in black and white by local means
  globalThreshold,  // zxing-cpp with one threshold for the whole picture
  finderPatterns,   // the region outlined by three finder patterns we located, cut out upright
  zbarPlace,        // the region where zbar saw a symbol, cut out upright
  formerPlace,      // where a symbol lay in the frame before, read our own way
  combinedLooks,    // looks at the same symbol in several pictures, read together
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
  // Our own decoding's account of the symbol, when it read it.
  struct OwnAccount {
    bool read = false;
    int errors = 0;    // codewords mended
    int erasures = 0;  // codewords sampled unsure and given as erasures
    bool marked = false;
    bool withMargin = false;
  } own;
  // How the read counts: our decoding with margin, two ways agreeing, or a library alone.
  enum class Backing { ownMargin, agreement, libraryAlone } backing = Backing::libraryAlone;
  SymbolReader agreeing = SymbolReader::own;  // the library that read it alike, with agreement
};

inline bool HasHeader(const SymbolRead& symbol) {
  return symbol.position >= 0 && symbol.total >= 1 && symbol.total <= 16 && symbol.position < symbol.total &&
         symbol.parity >= 0 && symbol.parity <= 255;
}
