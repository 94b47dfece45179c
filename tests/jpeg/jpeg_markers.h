// A small walker over the markers of a JPEG file, for checking what the
// stage wrote.
#pragma once

#include <cstdint>
#include <vector>

struct JpegSegment {
  std::uint8_t marker;             // the byte after 0xFF
  std::vector<std::uint8_t> data;  // the segment after its length field
};

struct FrameComponent {
  std::uint8_t id;
  std::uint8_t horizontal;
  std::uint8_t vertical;
};

// Every marker of the file from SOI on, in order, with the entropy-coded data
// skipped. Returns false for a file that does not walk to EOI.
bool WalkJpegMarkers(const std::vector<std::uint8_t>& file, std::vector<JpegSegment>& segments);

constexpr std::uint8_t kSOI = 0xD8, kEOI = 0xD9, kSOS = 0xDA, kDQT = 0xDB, kCOM = 0xFE;
constexpr std::uint8_t kAPP0 = 0xE0, kAPP14 = 0xEE, kSOF0 = 0xC0, kSOF2 = 0xC2;

// The components of the first SOFn segment, empty when there is none.
std::vector<FrameComponent> FrameComponents(const std::vector<JpegSegment>& segments);

// The quantisation tables by table number, in the file's zigzag order; the
// flag tells whether every table was written with 8-bit precision.
struct QuantTables {
  std::vector<std::vector<std::uint16_t>> byNumber;  // 4 slots, empty when absent
  bool allEightBit = true;
};
QuantTables ReadQuantTables(const std::vector<JpegSegment>& segments);
