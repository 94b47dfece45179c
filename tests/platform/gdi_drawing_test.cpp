// Drawing contexts, sections and the stretching blit: geometry, orientation,
// scaling, clipping and the lifetime rules of the objects.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "test_probes.h"
#include "test_switches.h"
#include "win32.h"

namespace {

// Runs the GDI calls on small pictures held in memory and compares the results with values the
// tests work out themselves. SectionHeader supplies the uncompressed header that sections and
// source pictures start from, and Surface turns one into a context whose pixels begin as a marker,
// so painted and untouched pixels can be told apart. The picture types hold source rows together
// with the colour each pixel should have, and the drawing tests read the surface back through At,
// which hides its row order. Some lifetime tests expect the counts of live bitmaps and contexts to
// be zero, so each test has to delete what it creates.
BITMAPINFO SectionHeader(int width, int height, int bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bits);
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A 32-bit section selected into its own context, filled with one marker value.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap the context came with, kept so that the destructor can put it back.
  HGDIOBJ stock = nullptr;
  // Points into the section's own memory, so it is valid only as long as the bitmap.
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;  // signed as in the header: negative is top-down

  Surface(int w, int h, std::uint32_t fill = 0x11223344u) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    const BITMAPINFO info = SectionHeader(w, h, 32);
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<std::uint32_t*>(bits);
    stock = SelectObject(dc, bitmap);
    // Rows of 32-bit pixels need no padding, so one run covers the surface: 12 by -5 is 60 values.
    for (int i = 0; i < w * Rows(); ++i) pixels[i] = fill;
  }
  // The order matters: DeleteObject refuses a bitmap that is still selected, so the stock bitmap
  // goes back in first.
  ~Surface() {
    SelectObject(dc, stock);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  int Rows() const { return height < 0 ? -height : height; }
  // Pixel at (x, y), y from the top of the picture, as B | G << 8 | R << 16 | A << 24.
  std::uint32_t At(int x, int y) const {
    // With height 5, y 0 is stored row 4; with height -5 it is row 0.
    const int row = height > 0 ? Rows() - 1 - y : y;
    return pixels[row * width + x];
  }
};

constexpr std::uint32_t kBlack = 0x00000000u;
constexpr std::uint32_t kWhite = 0x00FFFFFFu;
// Must equal Surface's default fill. Its top byte is not zero, unlike that of the colours the
// tests expect, so no painted pixel can pass for an untouched one.
constexpr std::uint32_t kUntouched = 0x11223344u;

// A 1-bit picture of 10 by 3 pixels, given top line first, stored bottom-up
// with a black-then-white table: '#' is bit 0 (black), '.' bit 1 (white).
struct OneBitPicture {
  // Raw bytes, because BITMAPINFO declares room for one table entry and this picture needs two, of
  // four bytes each, straight after the header.
  std::array<std::uint8_t, sizeof(BITMAPINFOHEADER) + 8> info{};
  // Ten pixels take two bytes, padded to the four-byte boundary each DIB row ends on.
  std::array<std::uint8_t, 3 * 4> rows{};
  static constexpr const char* kLines[3] = {"#.........", ".##.......", "........##"};

  explicit OneBitPicture(bool topDown = false) {
    BITMAPINFOHEADER header = SectionHeader(10, topDown ? -3 : 3, 1).bmiHeader;
    header.biClrUsed = 2;
    std::memcpy(info.data(), &header, sizeof header);
    const std::array<RGBQUAD, 2> colours = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    std::memcpy(info.data() + sizeof header, colours.data(), sizeof colours);
    // Everything starts as white, padding bits included; the loop below only clears the bits of
    // black pixels.
    rows.fill(0xFF);
    for (int line = 0; line < 3; ++line) {
      const int stored = topDown ? line : 2 - line;
      for (int x = 0; x < 10; ++x) {
        // The leftmost pixel is the highest bit of its byte. In the last line, x 8 and 9 clear
        // 0x80 and 0x40 of byte 1, which leaves 0x3F.
        if (kLines[line][x] == '#') rows[stored * 4 + x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
      }
    }
  }
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
  // Holds for the black-then-white table only; a test that changes the table has to name its own
  // colours.
  std::uint32_t Expected(int x, int line) const { return kLines[line][x] == '#' ? kBlack : kWhite; }
};

TEST(GdiSections, GeometryAsGetObjectReportsIt) {
  struct Case {
    int width, height, bits;
    LONG stride;
  };
  // The stride is the row's bytes rounded up to a multiple of four: five 24-bit pixels are 15
  // bytes and take 16, one is 3 and takes 4, four are 12 and stay.
  const Case cases[] = {{1, 1, 32, 4}, {65, 65, 32, 260}, {5, -3, 24, 16}, {4, 2, 24, 12}, {1, 7, 24, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.bits);
    const BITMAPINFO info = SectionHeader(c.width, c.height, c.bits);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION section{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmBits, bits);
    EXPECT_EQ(section.dsBm.bmWidth, c.width);
    EXPECT_EQ(section.dsBm.bmHeight, c.height < 0 ? -c.height : c.height);
    EXPECT_EQ(section.dsBm.bmWidthBytes, c.stride);
    EXPECT_EQ(section.dsBm.bmBitsPixel, c.bits);
    // The header keeps the sign that gives the row order, while bmHeight above is the plain row
    // count.
    EXPECT_EQ(section.dsBmih.biHeight, c.height);
    // SectionHeader leaves this field zero, so the section must fill it in: 16 * 3 = 48 for the 5
    // by -3 case.
    EXPECT_EQ(section.dsBmih.biSizeImage, static_cast<DWORD>(c.stride * section.dsBm.bmHeight));
    // A new section is all zero, and all of it can be written.
    const auto* bytes = static_cast<const std::uint8_t*>(bits);
    for (DWORD i = 0; i < section.dsBmih.biSizeImage; ++i) ASSERT_EQ(bytes[i], 0);
    BITMAP plain{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof plain, &plain), static_cast<int>(sizeof plain));
    EXPECT_EQ(plain.bmBits, bits);
    // The buffer size decides what is returned: a DIBSECTION, a BITMAP, or nothing when even the
    // latter does not fit.
    EXPECT_EQ(GetObjectA(bitmap, sizeof plain - 1, &plain), 0);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(GetObjectA(bitmap, sizeof plain, &plain), 0) << "a deleted bitmap is gone";
  }
}

TEST(GdiSections, RefusedHeadersMakeNothing) {
  struct Case {
    const char* what;
    BITMAPINFO info;
  };
  BITMAPINFO compressed = SectionHeader(8, 8, 32);
  compressed.bmiHeader.biCompression = 3;
  BITMAPINFO twoPlanes = SectionHeader(8, 8, 32);
  twoPlanes.bmiHeader.biPlanes = 2;
  // One bit is refused here although StretchDIBits takes it as a source. The oversized case needs
  // 40,000,000,000 bytes, which does not fit in 32 bits, so a size check done in 32-bit arithmetic
  // could be fooled.
  const Case cases[] = {{"8 bits", SectionHeader(8, 8, 8)},     {"1 bit", SectionHeader(8, 8, 1)},
                        {"width 0", SectionHeader(0, 8, 32)},   {"height 0", SectionHeader(8, 0, 32)},
                        {"negative width", SectionHeader(-8, 8, 32)},
                        {"over 256 MiB", SectionHeader(100000, 100000, 32)},
                        {"compressed", compressed},             {"two planes", twoPlanes}};
  const std::int64_t before = PlatformLiveGdiBitmaps();
  for (const Case& c : cases) {
    // Starts as a non-null address, so finding null afterwards shows that the refused call cleared
    // it.
    void* bits = &bits;
    EXPECT_EQ(CreateDIBSection(nullptr, &c.info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.what;
    EXPECT_EQ(bits, nullptr) << c.what;
  }
  EXPECT_EQ(PlatformLiveGdiBitmaps(), before);
}

TEST(GdiSections, FailedAllocationsMakeNothing) {
  const BITMAPINFO info = SectionHeader(4, 4, 32);
  void* bits = nullptr;
  PlatformFailAllocation(1);
  EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
  PlatformFailAllocation(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // Cleared before the test ends, so that no fault stays armed for a later test's allocations.
  PlatformResetFaults();
  EXPECT_EQ(PlatformLiveGdiBitmaps(), 0);
  EXPECT_EQ(PlatformLiveGdiContexts(), 0);
}

TEST(GdiObjects, SelectionAndDeletionRules) {
  const HDC first = CreateCompatibleDC(nullptr);
  const HDC second = CreateCompatibleDC(nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CreateCompatibleDC(first), nullptr) << "only the screen is a reference";
  const BITMAPINFO info = SectionHeader(4, 4, 32);
  // The address of the pixels is optional; null is passed for it here.
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);

  const HGDIOBJ stock = SelectObject(first, bitmap);
  ASSERT_NE(stock, nullptr) << "a new context holds a stock bitmap";
  EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "one bitmap in two contexts";
  EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap must survive DeleteObject";
  // SelectObject returns the previous object, so getting the bitmap back shows that the two
  // refused calls above left the selection as it was.
  EXPECT_EQ(SelectObject(first, stock), bitmap);
  EXPECT_TRUE(DeleteObject(stock)) << "stock objects are left alone";
  EXPECT_NE(SelectObject(second, bitmap), nullptr) << "deselected, it can go elsewhere";
  EXPECT_TRUE(DeleteDC(second));
  EXPECT_TRUE(DeleteObject(bitmap)) << "deleting the context frees its bitmap";
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteDC(second));
  EXPECT_EQ(SelectObject(first, bitmap), nullptr) << "a stale handle reaches nothing";
  EXPECT_TRUE(DeleteDC(first));
  EXPECT_EQ(PlatformLiveGdiBitmaps(), 0);
  EXPECT_EQ(PlatformLiveGdiContexts(), 0);
}

// A 1-bit picture lands with its top line at the top, into sections of both row
// orders, with the colours of its table.
TEST(StretchDIBits, OneBitSourceKeepsOrientationAndColours) {
  for (const bool sourceTopDown : {false, true}) {
    for (const int surfaceHeight : {5, -5}) {
      SCOPED_TRACE(testing::Message() << "source top-down " << sourceTopDown << ", surface " << surfaceHeight);
      const OneBitPicture picture(sourceTopDown);
      // The surface is one pixel larger than the picture on every side, so a blit that spills over
      // or lands off by one hits the marker.
      Surface surface(12, surfaceHeight);
      ASSERT_EQ(StretchDIBits(surface.dc, 1, 1, 10, 3, 0, 0, 10, 3, picture.rows.data(), picture.Info(),
                              DIB_RGB_COLORS, SRCCOPY),
                3);
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 12; ++x) {
          const bool inside = x >= 1 && x < 11 && y >= 1 && y < 4;
          ASSERT_EQ(surface.At(x, y), inside ? picture.Expected(x - 1, y - 1) : kUntouched) << x << "," << y;
        }
      }
    }
  }
}

TEST(StretchDIBits, OneBitTableDecidesTheColours) {
  OneBitPicture picture;
  // RGBQUAD lists blue first, so the second entry is red. The rows stay the same; only the table
  // behind the header changes.
  const std::array<RGBQUAD, 2> swapped = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 255, 0}};
  std::memcpy(picture.info.data() + sizeof(BITMAPINFOHEADER), swapped.data(), sizeof swapped);
  Surface surface(10, 3);
  ASSERT_NE(StretchDIBits(surface.dc, 0, 0, 10, 3, 0, 0, 10, 3, picture.rows.data(), picture.Info(), DIB_RGB_COLORS,
                          SRCCOPY),
            0);
  EXPECT_EQ(surface.At(0, 0), kWhite);          // bit 0 takes entry 0
  EXPECT_EQ(surface.At(1, 0), 0x00FF0000u);     // bit 1 takes entry 1, red
}

// 24-bit source of 4 by 3 pixels; pixel (x, line) has blue x, green line, red 7.
struct TrueColourPicture {
  BITMAPINFO info = SectionHeader(4, 3, 24);
  std::array<std::uint8_t, 12 * 3> rows{};
  TrueColourPicture() {
    for (int line = 0; line < 3; ++line) {
      for (int x = 0; x < 4; ++x) {
        // A row is 4 * 3 = 12 bytes and needs no padding. Rows are stored bottom-up, so pixel (1,
        // 0) begins at byte 2 * 12 + 3 = 27.
        std::uint8_t* pixel = rows.data() + (2 - line) * 12 + x * 3;
        pixel[0] = static_cast<std::uint8_t>(x);
        pixel[1] = static_cast<std::uint8_t>(line);
        pixel[2] = 7;
      }
    }
  }
  // Differs for each pixel, so a shifted or flipped copy shows up: (3, 2) gives 0x00070203.
  static std::uint32_t Colour(int x, int line) { return static_cast<std::uint32_t>(x | line << 8 | 7 << 16); }
};

// The preview's calls: ratio 1 and 2, a source rectangle whose y counts from the
// bottom, and destinations that hang over every edge of the surface.
TEST(StretchDIBits, TrueColourScalingSourceRectangleAndClipping) {
  struct Case {
    const char* what;
    int xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight;
  };
  const Case cases[] = {
      {"whole, ratio 1", 1, 1, 4, 3, 0, 0, 4, 3},
      {"whole, ratio 2", 0, 0, 8, 6, 0, 0, 4, 3},
      {"bottom-left 2 by 2 (y from the bottom)", 2, 0, 2, 2, 0, 0, 2, 2},
      {"top-right 2 by 2", 0, 3, 2, 2, 2, 1, 2, 2},
      {"ratio 2 over the top-left corner", -3, -3, 8, 6, 0, 0, 4, 3},
      {"ratio 2 over the bottom-right corner", 5, 4, 8, 6, 0, 0, 4, 3},
      {"entirely outside", 20, 20, 8, 6, 0, 0, 4, 3},
      {"source reaching past the picture", 0, 0, 6, 5, 1, 0, 6, 5},
  };
  const TrueColourPicture picture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const int surfaceHeight : {7, -7}) {
      Surface surface(9, surfaceHeight);
      // The result is the source height asked for, not the lines drawn: 3 even when entirely
      // outside, 5 when the picture has only 3 lines.
      ASSERT_EQ(StretchDIBits(surface.dc, c.xDest, c.yDest, c.destWidth, c.destHeight, c.xSrc, c.ySrc, c.srcWidth,
                              c.srcHeight, picture.rows.data(), &picture.info, DIB_RGB_COLORS, SRCCOPY),
                c.srcHeight);
      for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
          std::uint32_t expected = kUntouched;
          const int dx = x - c.xDest;
          const int dy = y - c.yDest;
          if (dx >= 0 && dx < c.destWidth && dy >= 0 && dy < c.destHeight) {
            // Multiplies before dividing, to keep the fraction until the end. With xDest -3 at
            // ratio 2, x 0 gives dx 3 and sx = 3 * 4 / 8 = 1.
            const int sx = c.xSrc + dx * c.srcWidth / c.destWidth;
            // Source rows from the bottom: the rectangle's top is ySrc + srcHeight - 1.
            const int fromBottom = c.ySrc + c.srcHeight - 1 - dy * c.srcHeight / c.destHeight;
            const int line = 2 - fromBottom;
            // Destination pixels whose source lies outside the picture keep the marker: with xSrc
            // 1 at ratio 1, dx 3 asks for column 4 of 0 to 3.
            if (sx >= 0 && sx < 4 && line >= 0 && line < 3) expected = TrueColourPicture::Colour(sx, line);
          }
          ASSERT_EQ(surface.At(x, y), expected) << x << "," << y;
        }
      }
    }
  }
}

TEST(StretchDIBits, RefusedCallsLeaveTheSurfaceAlone) {
  const TrueColourPicture picture;
  Surface surface(4, 3);
  BITMAPINFO eightBit = picture.info;
  eightBit.bmiHeader.biBitCount = 8;
  const HDC bare = CreateCompatibleDC(nullptr);
  // A negative width is refused, not drawn mirrored. Each call below spoils one other thing:
  // source height, raster operation, bit depth, context.
  EXPECT_EQ(StretchDIBits(surface.dc, 0, 0, -4, 3, 0, 0, 4, 3, picture.rows.data(), &picture.info, DIB_RGB_COLORS,
                          SRCCOPY),
            0);
  EXPECT_EQ(StretchDIBits(surface.dc, 0, 0, 4, 3, 0, 0, 4, 0, picture.rows.data(), &picture.info, DIB_RGB_COLORS,
                          SRCCOPY),
            0);
  EXPECT_EQ(StretchDIBits(surface.dc, 0, 0, 4, 3, 0, 0, 4, 3, picture.rows.data(), &picture.info, DIB_RGB_COLORS,
                          0x00EE0086),
            0);
  EXPECT_EQ(StretchDIBits(surface.dc, 0, 0, 4, 3, 0, 0, 4, 3, picture.rows.data(), &eightBit, DIB_RGB_COLORS, SRCCOPY),
            0);
  EXPECT_EQ(StretchDIBits(bare, 0, 0, 4, 3, 0, 0, 4, 3, picture.rows.data(), &picture.info, DIB_RGB_COLORS, SRCCOPY),
            0)
      << "a context with only its stock bitmap";
  DeleteDC(bare);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(surface.At(x, y), kUntouched);
  }
}

TEST(FillRect, SystemColourBrushClippedToTheSurface) {
  Surface surface(6, 4);
  // Right and bottom are exclusive, so on this 6 by 4 surface columns 0 to 3 of rows 1 to 3
  // remain.
  const RECT rect{-2, 1, 4, 10};
  // A system colour is passed as its index plus one in place of a brush handle, which keeps index
  // 0 apart from a null brush.
  ASSERT_NE(FillRect(surface.dc, &rect, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), 0);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // COLORREF has red in its low byte and the surface has blue there, so the two change places.
  const std::uint32_t facePixel = GetBValue(face) | GetGValue(face) << 8 | GetRValue(face) << 16;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(surface.At(x, y), (x < 4 && y >= 1) ? facePixel : kUntouched) << x << "," << y;
    }
  }
  EXPECT_EQ(FillRect(surface.dc, &rect, nullptr), 0);
  EXPECT_EQ(FillRect(surface.dc, &rect, reinterpret_cast<HBRUSH>(std::uintptr_t{1000})), 0);
}

}  // namespace
