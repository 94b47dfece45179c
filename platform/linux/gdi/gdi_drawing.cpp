// The stretching blit from packed bitmaps, rectangle fills and system colours.
// Every destination pixel is clipped to the selected bitmap and every source
// pixel to the source, so no rectangle can reach outside either.
#include <algorithm>
#include <array>
#include <cstdint>

#include "gdi_objects.h"
#include "window_backend.h"

namespace {

// Each system colour index with the colour this platform gives it.
constexpr std::array<COLORREF, 31> kSystemColours = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240)};
// These two checks stop the build if entries slip by a place, since the neighbours of both
// positions hold other colours.
static_assert(kSystemColours[COLOR_BTNFACE] == RGB(240, 240, 240));
static_assert(kSystemColours[COLOR_WINDOW] == RGB(255, 255, 255));

// Checks no bounds: callers clip x and y first. Bytes go down in the order blue, green, red, and a
// 32-bit target gets its fourth byte cleared.
void StorePixel(const DrawTarget& target, int x, int y, BYTE blue, BYTE green, BYTE red) {
  std::uint8_t* pixel = TargetPixel(target, x, y);
  pixel[0] = blue;
  pixel[1] = green;
  pixel[2] = red;
  if (target.bytesPerPixel == 4) pixel[3] = 0;
}

// A view into the caller's header and pixels. It owns nothing, so it must not outlive the call
// that filled it.
struct Source {
  const std::uint8_t* bits;
  const RGBQUAD* colours;  // 1-bit sources only
  int width;
  int height;
  int bitCount;
  bool bottomUp;
  std::int64_t stride;
};

// Writes to source only after every check has passed, so a refused header leaves it untouched.
bool DescribeSource(const BITMAPINFO* info, const void* bits, Source* source) {
  if (info == nullptr || bits == nullptr) return false;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biCompression != BI_RGB) return false;
  // A negative height marks a top-down bitmap and is negated below; INT32_MIN has no positive
  // counterpart, so negating it would overflow.
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) return false;
  if (header.biBitCount == 1) {
    // Two entries, as the table says it holds or as a 1-bit table holds by default.
    if (header.biClrUsed != 0 && header.biClrUsed != 2) return false;
  } else if (header.biBitCount != 24) {
    return false;
  }
  source->bits = static_cast<const std::uint8_t*>(bits);
  // The colour table follows the header at the size the header itself states, so longer header
  // versions work too. For 24-bit sources this pointer is set but not read.
  source->colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(info) + header.biSize);
  source->width = header.biWidth;
  source->bottomUp = header.biHeight > 0;
  source->height = source->bottomUp ? header.biHeight : -header.biHeight;
  source->bitCount = header.biBitCount;
  // Rows are padded to whole 32-bit units: a 24-bit row 5 pixels wide has 120 bits and takes 16
  // bytes.
  source->stride = (std::int64_t{header.biWidth} * header.biBitCount + 31) / 32 * 4;
  return true;
}

}  // namespace

// An index out of range gives 0, which is also black. The back end's colour wins over the table
// when it supplies one.
DWORD GetSysColor(int index) {
  if (index < 0 || index >= static_cast<int>(kSystemColours.size())) return 0;
  if (COLORREF themed = 0; ActiveWindowBackend().systemColour(index, &themed) != 0) return themed;
  return kSystemColours[static_cast<std::size_t>(index)];
}

// Picks one source pixel for each destination pixel, without blending. Returns 0 when the request
// is refused, else srcHeight, even if clipping left nothing to draw.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
  DrawTarget target;
  Source source{};
  if (!FindDrawTarget(dc, &target) || !DescribeSource(info, bits, &source)) return 0;

  // Only the destination rows and columns that lie on the target are visited.
  const std::int64_t firstX = std::max<std::int64_t>(0, -std::int64_t{xDest});
  // With xDest -3, destWidth 10 and a target 5 wide, dx runs from 3 to 7 and lands on columns 0 to
  // 4.
  const std::int64_t endX = std::min<std::int64_t>(destWidth, std::int64_t{target.width} - xDest);
  const std::int64_t firstY = std::max<std::int64_t>(0, -std::int64_t{yDest});
  const std::int64_t endY = std::min<std::int64_t>(destHeight, std::int64_t{target.height} - yDest);
  for (std::int64_t dy = firstY; dy < endY; ++dy) {
    // Row dy of the destination shows the source rectangle's row dy from its
    // top; a bottom-up source counts its y from the bottom.
    const std::int64_t fromTop = dy * srcHeight / destHeight;
    // Stretching 4 rows to 8 with ySrc 0, dy 5 gives fromTop 2, which is stored row 1 if bottom-up
    // and row 2 if top-down.
    const std::int64_t sy = source.bottomUp ? std::int64_t{ySrc} + srcHeight - 1 - fromTop : std::int64_t{ySrc} + fromTop;
    // Destination pixels with no source pixel behind them keep what they held.
    if (sy < 0 || sy >= source.height) continue;
    const std::uint8_t* row = source.bits + sy * source.stride;
    for (std::int64_t dx = firstX; dx < endX; ++dx) {
      const std::int64_t sx = std::int64_t{xSrc} + dx * srcWidth / destWidth;
      if (sx < 0 || sx >= source.width) continue;
      const int x = static_cast<int>(xDest + dx);
      const int y = static_cast<int>(yDest + dy);
      if (source.bitCount == 1) {
        // The highest bit is the leftmost pixel: sx 10 is bit 5 of byte 1.
        const int index = (row[sx / 8] >> (7 - sx % 8)) & 1;
        const RGBQUAD& colour = source.colours[index];
        StorePixel(target, x, y, colour.rgbBlue, colour.rgbGreen, colour.rgbRed);
      } else {
        const std::uint8_t* pixel = row + sx * 3;
        StorePixel(target, x, y, pixel[0], pixel[1], pixel[2]);
      }
    }
  }
  return srcHeight;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  // The handle is never followed: it is read as a system colour index plus one, so 16 means index
  // 15. Zero and values above the table's size are refused.
  const auto brushValue = reinterpret_cast<std::uintptr_t>(brush);
  if (rect == nullptr || brushValue == 0 || brushValue > kSystemColours.size()) return 0;
  DrawTarget target;
  if (!FindDrawTarget(dc, &target)) return 0;
  const COLORREF colour = GetSysColor(static_cast<int>(brushValue - 1));
  const int left = std::max<LONG>(rect->left, 0);
  const int top = std::max<LONG>(rect->top, 0);
  // Right and bottom are exclusive. An empty or inverted rectangle runs no loop and still returns
  // 1.
  const int right = std::min<LONG>(rect->right, target.width);
  const int bottom = std::min<LONG>(rect->bottom, target.height);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) StorePixel(target, x, y, GetBValue(colour), GetGValue(colour), GetRValue(colour));
  }
  return 1;
}
