// Writing the sheet the filter hands over as a PNG file, each pixel scaled up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result_file/result_file.h"

// A 32-bit bitmap as the clipboard holds it: blue, green, red and one unused
// byte per pixel, rows of strideBytes, stored bottom row first when bottomUp.
struct SheetPixels {
  std::int32_t width;
  std::int32_t height;
  std::int32_t strideBytes;
  bool bottomUp;
  const std::uint8_t* bits;
};

// Writes the picture scaled scale times in both directions as a PNG, row by
// row: 1-bit grayscale when it holds only black and white (up to scale 16),
// 8-bit RGB otherwise; either way the file's pixels are the bitmap's. It goes
// where WriteResultFile puts it ("-" for standard output, a special file in
// place, a regular file whole or not at all). Returns 1, or 0 with a message.
int WriteSheetPng(const SheetPixels& sheet, int scale, const std::string& path, std::string& error,
                  ResultName name = ResultName::given);

// Whether the sheet can be written to path (CheckResultTarget). Returns 1, or 0
// with a message.
int CheckSheetPathWritable(const std::string& path, std::string& error, ResultName name = ResultName::given);

// A sheet as red, green and blue bytes, top row first, rows width * 3 apart.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// The sheet scaled as WriteSheetPng scales it, the very pixels its file holds,
// for a window to show without reading the file back. Returns 1, or 0 with a
// message (a shape WriteSheetPng refuses, no memory).
int ScaleSheetToRgb(const SheetPixels& sheet, int scale, RgbPicture& picture, std::string& error);
