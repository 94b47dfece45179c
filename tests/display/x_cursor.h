// The pointer's shape as the X server shows it (XFixes), kept apart from the
// test sources: Xlib's macros clash with GoogleTest's names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace display_test {

struct PointerShape {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<std::uint32_t> argb;  // rows top-down, alpha premultiplied
};

// Returns 1 and the shape now shown on display, or 0.
int ReadPointerShape(const std::string& display, PointerShape* shape);

}  // namespace display_test
