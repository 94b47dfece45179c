// The general QR libraries that the search asks for a second opinion, as it
// knows them: two functions the program hands in. Without them (a build with
// no libraries) the search reads with our own sampling and decoding alone.
#pragma once

#include <cstdint>
#include <vector>

#include "reader/decoding/symbol_read.h"
#include "reader/picture/lum_picture.h"
#include "reader/picture/picture_warp.h"

enum class ZxingMode {
  whole,   // any number of symbols anywhere, local-average threshold
  global,  // the same with one threshold for the whole picture
  pure,    // one upright symbol alone on white, as in a cell cut from a sheet
};

// zbar joins a complete Structured Append set into one payload but keeps no
// header, so what it gives back is used two ways: the joined bytes of a
// complete set, and where each symbol it saw lies, to be read on its own.
struct ZbarFindings {
  std::vector<std::vector<std::uint8_t>> joinedSets;  // payloads of complete sets (or lone symbols)
  std::vector<Quad> places;                          // every symbol it located, its corners in zbar's order
};

struct LibraryReaders {
  // Every valid symbol found, its corners in the picture's pixels.
  std::vector<SymbolRead> (*readWithZxing)(const LumPicture& picture, ZxingMode mode) = nullptr;
  // Fills findings; 0 when it could not be set up or found nothing.
  int (*readWithZbar)(const LumPicture& picture, ZbarFindings& findings) = nullptr;

  std::vector<SymbolRead> ReadZxing(const LumPicture& picture, ZxingMode mode) const {
    return readWithZxing != nullptr ? readWithZxing(picture, mode) : std::vector<SymbolRead>{};
  }
  int ReadZbar(const LumPicture& picture, ZbarFindings& findings) const {
    return readWithZbar != nullptr ? readWithZbar(picture, findings) : 0;
  }
};
