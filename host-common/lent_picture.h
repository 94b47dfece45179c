// The picture a host lends the filter, and the fetchRow that serves it: rows of
// blue, green, red bytes, which the filter asks for top row first.
#pragma once

#include <cstdint>
#include <vector>

#include "interface/host_interface.h"

struct LentPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // width * 3 bytes per row, no padding: top row first, or bottom row first as
  // a bottom-up device-independent bitmap holds them.
  std::vector<std::uint8_t> pixels;
  bool bottomRowFirst = false;
};

// Makes picture the one that FetchLentRow serves (null: none).
void LendPicture(const LentPicture* picture);

// The host's fetchRow: writes the pixels first..last of row y (0 is the top row)
// into row, 3 bytes each, blue, green, red. Returns 1, or 0 and writes nothing
// for a row or column range outside the lent picture.
std::int32_t CALLBACK FetchLentRow(std::int32_t y, std::int32_t first, std::int32_t last, std::uint8_t* row,
                                   std::int32_t reserved);
