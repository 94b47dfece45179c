// Writes the grab cursor as a .cur file for the Windows resource script, from
// the same cursor picture that the Linux build carries as data:
//   write_cursor_file OUT.cur
// Built and run on the build machine.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "res/resources.h"

namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The image of a cursor resource: a 4-bit bitmap header whose height counts
// both the colour image and the mask, the palette, the colour rows and the
// mask rows, both bottom row first.
std::vector<std::uint8_t> CursorImage(const CursorTemplate& cursor) {
  const unsigned colourRow = cursor.width / 2;
  const unsigned maskRow = cursor.width / 8;
  std::vector<std::uint8_t> image;
  Put32(image, 40);
  Put32(image, cursor.width);
  Put32(image, 2u * cursor.height);
  Put16(image, 1);
  Put16(image, 4);
  Put32(image, 0);
  Put32(image, (colourRow + maskRow) * cursor.height);
  for (int i = 0; i < 4; ++i) Put32(image, 0);
  for (const std::uint32_t rgb : cursor.palette) {
    image.push_back(static_cast<std::uint8_t>(rgb));
    image.push_back(static_cast<std::uint8_t>(rgb >> 8));
    image.push_back(static_cast<std::uint8_t>(rgb >> 16));
    image.push_back(0);
  }
  for (unsigned y = cursor.height; y-- > 0;) {
    image.insert(image.end(), cursor.pixels + y * colourRow, cursor.pixels + (y + 1) * colourRow);
  }
  for (unsigned y = cursor.height; y-- > 0;) {
    image.insert(image.end(), cursor.mask + y * maskRow, cursor.mask + (y + 1) * maskRow);
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_cursor_file OUT.cur\n", stderr);
    return 2;
  }
  const CursorTemplate& cursor = grabCursor;
  // Rows of whole bytes in both the colour image and the mask.
  if (cursor.width % 8 != 0 || cursor.width > 255 || cursor.height > 255) return 1;
  const std::vector<std::uint8_t> image = CursorImage(cursor);
  // The file: its header, one directory entry with the hot spot, the image.
  std::vector<std::uint8_t> file;
  Put16(file, 0);
  Put16(file, 2);
  Put16(file, 1);
  file.push_back(static_cast<std::uint8_t>(cursor.width));
  file.push_back(static_cast<std::uint8_t>(cursor.height));
  file.push_back(16);
  file.push_back(0);
  Put16(file, cursor.hotSpotX);
  Put16(file, cursor.hotSpotY);
  Put32(file, static_cast<std::uint32_t>(image.size()));
  Put32(file, 22);
  file.insert(file.end(), image.begin(), image.end());

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const bool whole = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && whole ? 0 : 1;
}
