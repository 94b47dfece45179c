// Reading with zbar in binary mode. zbar joins a complete Structured Append
// set into one payload but keeps no header, so what it gives back is used two
// ways: the joined bytes of a complete set, and where each symbol it saw lies,
// for zxing-cpp to read that region on its own.
#pragma once

#include <cstdint>
#include <vector>

#include "reader/lum_picture.h"
#include "reader/picture_warp.h"

struct ZbarFindings {
  std::vector<std::vector<std::uint8_t>> joinedSets;  // payloads of complete sets (or lone symbols)
  std::vector<Quad> places;                          // every symbol it located, its corners in zbar's order
};

// Fills findings; 0 when zbar could not be set up or found nothing.
int ReadWithZbar(const LumPicture& picture, ZbarFindings& findings);
