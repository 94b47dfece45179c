// Cursor 106: the closed hand shown while the preview is grabbed.
#include <array>
#include <string_view>

#include "res/resources.h"

namespace {

constexpr int kSize = 32;

// '#' outline (black), 'o' fill (white), '.' the screen shows through.
constexpr std::array<std::string_view, kSize> picture{{
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "...........##.##.##.##..........",
    "..........#oo#oo#oo#oo#.........",
    "..........#oo#oo#oo#oo##........",
    "..........#ooooooooooooo#.......",
    ".........#oooooooooooooo#.......",
    ".......###oooooooooooooo#.......",
    "......#ooooooooooooooooo#.......",
    "......#ooo#ooooooooooooo#.......",
    "......#ooo#ooooooooooooo#.......",
    "......#ooo#ooooooooooooo#.......",
    "......#ooooooooooooooooo#.......",
    ".......###oooooooooooooo#.......",
    ".........#oooooooooooooo#.......",
    ".........#oooooooooooooo#.......",
    ".........#oooooooooooooo#.......",
    "..........#oooooooooooo#........",
    "..........#oooooooooooo#........",
    "...........############.........",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
}};

// Both values are indexes into the sixteen colours at the end, not colours themselves: 0 picks
// 0x000000 and 15 picks 0xFFFFFF. Reordering that list would recolour the hand.
constexpr BYTE kBlack = 0;
constexpr BYTE kWhite = 15;

// A row typed too short or too long would still compile as a string_view; this check stops the
// build instead, before the packing loops index by column.
constexpr bool PictureIsSquare() {
  for (const std::string_view row : picture)
    if (row.size() != kSize) return false;
  return true;
}
static_assert(PictureIsSquare());

// Two pixels share a byte, the left one in the high half. In row 9, columns 10 and 11 are '#' and
// 'o', giving 0x0F. A '.' is stored as black, which leaves the screen unchanged where the mask bit
// is set.
constexpr std::array<BYTE, kSize * kSize / 2> Pixels() {
  std::array<BYTE, kSize * kSize / 2> packed{};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const BYTE colour = picture[y][x] == 'o' ? kWhite : kBlack;
      packed[(y * kSize + x) / 2] |= static_cast<BYTE>(x % 2 == 0 ? colour << 4 : colour);
    }
  return packed;
}

// One bit per pixel, leftmost highest, set where the screen shows through. Row 8, columns 8 to 15
// read "...##.##", giving 0xE4.
constexpr std::array<BYTE, kSize * kSize / 8> Mask() {
  std::array<BYTE, kSize * kSize / 8> bits{};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (picture[y][x] == '.') bits[(y * kSize + x) / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  return bits;
}

constexpr auto pixels = Pixels();
constexpr auto mask = Mask();
// The picture is indexed row first, while the cursor below lists column 16 before row 14. A moved
// hot spot has to be changed in both places.
static_assert(picture[14][16] == 'o', "the hot spot lies on the hand");

}  // namespace

// The sixteen colours of the classic palette.
const CursorTemplate grabCursor{
    kSize,
    kSize,
    16,
    14,
    {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0xFF0000,
     0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF},
    pixels.data(),
    mask.data(),
};
