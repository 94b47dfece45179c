// Real QR readers as test oracles, and the conversions from our bitmaps and
// module matrices into the luminance images they read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brelvo_test {

// 8-bit luminance, row-major, top row first; 0 is black, 255 white.
struct LumImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// One symbol as zxing-cpp read it. The sequence fields are -1 when the symbol
// carries no Structured Append header.
struct ZxingSymbol {
  std::vector<std::uint8_t> bytes;  // the byte-mode payload, binary safe
  int sequenceIndex = -1;           // 0-based position
  int sequenceSize = -1;            // total number of symbols
  int parity = -1;                  // the parity byte of the header
};

// Every QR symbol zxing-cpp finds. pure: the image holds one symbol alone on a
// white field (reads at 1 to 4 pixels per module); otherwise use 3 or more.
std::vector<ZxingSymbol> ReadWithZxing(const LumImage& image, bool pure);

// Reads every image with zxing-cpp and joins all results as one Structured
// Append sequence, in position order. Returns 1 and the joined bytes when the
// sequence is complete, 0 otherwise. The parity is not checked by the reader.
int ReadMergedWithZxing(const std::vector<LumImage>& images, bool pure, std::vector<std::uint8_t>* joined);

// One symbol as zbar read it (binary mode). A complete Structured Append set in
// one image comes back as one symbol with the pieces joined; partial marks a
// piece of an incomplete set.
struct ZbarSymbol {
  std::vector<std::uint8_t> bytes;
  bool partial = false;
};

// Every QR symbol zbar finds; needs 2 or more pixels per module for version 40.
std::vector<ZbarSymbol> ReadWithZbar(const LumImage& image);

// A packed 1-bit device-independent bitmap (40-byte header, 2-entry colour
// table, rows bottom-up when the height is positive) as a top-down luminance
// image, every pixel scaled to scale x scale. Returns 0 when the block is
// shorter than its header says or is not a 1-bit bitmap.
int LumFromDib1(const std::uint8_t* block, std::size_t blockSize, int scale, LumImage* out);

// A 32-bit BGRA pixel area, rows bottom-up, stride bytes apart, as a top-down
// luminance image scaled by scale. Returns 0 on nonsensical geometry.
int LumFromBgra32(const std::uint8_t* pixels, int width, int height, int stride, int scale, LumImage* out);

// A module matrix of side modules per side (row-major; a value with its lowest
// bit clear is dark, so 0 and 2 are dark, 1 and 3 light) with quietZone light
// modules on every side, each module scale x scale pixels.
LumImage LumFromModules(const std::uint8_t* modules, int side, int quietZone, int scale);

// Writes the image as a binary PGM file, for looking at a failing case.
int WritePgm(const LumImage& image, const std::string& path);

}  // namespace brelvo_test
