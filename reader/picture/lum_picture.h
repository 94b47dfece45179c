// A picture as 8-bit luminance, the form every stage of the reader takes.
#pragma once

#include <cstdint>
#include <vector>

// Row-major, top row first; 0 is black, 255 white.
struct LumPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// 1 when the picture has a sane size and as many pixels as it says.
int IsWholePicture(const LumPicture& picture);
