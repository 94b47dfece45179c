// A picture file as 8-bit luminance, the form both readers take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Row-major, top row first; 0 is black, 255 white.
struct LumPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Reads a file of kBrelvoReadFormats, or one from standard input for "-", by
// common/picture_input's rules (brelvo's): the format from the file's own
// header, any other refused by name; brelvo's size limits checked before
// anything is decoded; a file cut short or damaged refused. Transparent parts
// are laid on white, as the sheet's quiet zone is. Returns 1, or 0 with a
// message saying what is wrong with the file.
int LoadLumPicture(const std::string& path, LumPicture& picture, std::string& error);

// 1 when the picture has a sane size and as many pixels as it says.
int IsWholePicture(const LumPicture& picture);
