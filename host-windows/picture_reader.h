// The picture the host lends the filter: read from a file and kept as a
// bottom-up device-independent bitmap would hold it, rows of blue, green, red
// bytes, bottom row first; served top row first through fetchRow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WindowsPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rows;  // width * 3 bytes per row, no padding, bottom row first
};

// Reads a BMP file through the system's bitmap loader, or a PNG or JPEG file
// through the Windows Imaging Component. Transparent pixels are laid on white.
// Returns 1, or 0 with a message (UTF-8) that says what is wrong.
int ReadPicture(const std::wstring& path, WindowsPicture& picture, std::string& error);

// Makes picture the one that FetchPictureRow serves (null: none).
void LendPicture(const WindowsPicture* picture);

// Row y (0 is the top row) of the lent picture, columns first..last, into row.
// Returns 1, or 0 and writes nothing when the range lies outside the picture.
std::int32_t ServePictureRow(std::int32_t y, std::int32_t first, std::int32_t last, std::uint8_t* row);
