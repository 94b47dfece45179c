// The picture the host lends the filter: read from a file, kept as rows of
// blue, green, red bytes, top row first, and served through fetchRow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interface/host_interface.h"

struct HostPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * 3 bytes per row, no padding, top row first
};

// Reads a PNG, JPEG, BMP, GIF or TIFF file (the first frame of an animation);
// "-" reads one from standard input. Only a regular file is opened (without
// blocking, so a FIFO cannot hang the host). The size in the file's header is
// checked before anything is decoded: more than 100 million pixels or 65500
// pixels a side is refused. A JPEG that the JPEG library finds cut or corrupt
// is refused with its message. Transparent pixels are composited on white.
// Returns 1, or 0 with a message that says what is wrong with the file.
int LoadPicture(const std::string& path, HostPicture& picture, std::string& error);

// Makes picture the one that FetchPictureRow serves (null: none).
void LendPicture(const HostPicture* picture);

// The host's fetchRow: writes the pixels first..last of row y (0 is the top row)
// into row, 3 bytes each, blue, green, red. Returns 1, or 0 and writes nothing
// for a row or column range outside the lent picture.
std::int32_t CALLBACK FetchPictureRow(std::int32_t y, std::int32_t first, std::int32_t last, std::uint8_t* row,
                                      std::int32_t reserved);
