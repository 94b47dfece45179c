// Inside the platform: the records behind drawing contexts and bitmaps, shared
// by the object calls and the drawing calls. Not part of the public calls.
#pragma once

#include <cstdint>

#include "win32_gdi.h"

// Where a context draws: the pixels of the bitmap selected into it, or null
// pixels when that is the stock bitmap.
struct DrawTarget {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;
  std::int64_t stride = 0;
  bool bottomUp = false;
};

// Fills target from the bitmap selected into dc; false for a context that is
// not live or holds no section.
bool FindDrawTarget(HDC dc, DrawTarget* target);

// Address of pixel (x, y), y counted from the top, of a target with pixels.
inline std::uint8_t* TargetPixel(const DrawTarget& target, int x, int y) {
  const std::int64_t row = target.bottomUp ? target.height - 1 - y : y;
  return target.pixels + row * target.stride + static_cast<std::int64_t>(x) * target.bytesPerPixel;
}
