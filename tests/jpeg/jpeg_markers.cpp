/*
 * Turns the bytes of a JPEG file into a list of marker segments, then reads frame components and
 * quantisation tables from that list. The walk comes first: the two readers look only at the
 * segments it collected, not at the file. A scan's header is kept as a segment, while its
 * entropy-coded bytes are stepped over. Malformed input ends the work early, with false from the
 * walk and with whatever was read so far from the readers.
 */
#include "jpeg/jpeg_markers.h"

namespace {

bool IsStandalone(std::uint8_t marker) {
  return marker == kSOI || marker == kEOI || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01;
}

bool IsFrame(std::uint8_t marker) {
  // C4, C8 and CC lie inside the SOF range but are not frame headers: they define Huffman tables,
  // an extension and arithmetic conditioning.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

bool WalkJpegMarkers(const std::vector<std::uint8_t>& file, std::vector<JpegSegment>& segments) {
  segments.clear();
  std::size_t at = 0;
  bool inScan = false;
  while (at + 1 < file.size()) {
    if (file[at] != 0xFF) {
      if (!inScan) return false;
      ++at;
      continue;
    }
    const std::uint8_t marker = file[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // This test must precede the clearing of inScan, or a stuffed FF 00 would end the scan and be
    // read as a segment.
    if (inScan && (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7))) {
      at += 2;  // stuffed byte or restart inside the scan
      continue;
    }
    inScan = false;
    at += 2;
    if (IsStandalone(marker)) {
      segments.push_back(JpegSegment{marker, {}});
      if (marker == kEOI) return true;
      continue;
    }
    if (at + 2 > file.size()) return false;
    const std::size_t length = (static_cast<std::size_t>(file[at]) << 8) | file[at + 1];
    // The length counts its own two bytes, so 00 43 is 67 and leaves 65 bytes of data.
    if (length < 2 || at + length > file.size()) return false;
    segments.push_back(JpegSegment{marker, std::vector<std::uint8_t>(file.begin() + at + 2, file.begin() + at + length)});
    at += length;
    if (marker == kSOS) inScan = true;
  }
  return false;
}

std::vector<FrameComponent> FrameComponents(const std::vector<JpegSegment>& segments) {
  for (const JpegSegment& segment : segments) {
    if (!IsFrame(segment.marker) || segment.data.size() < 6) continue;
    const std::size_t count = segment.data[5];
    std::vector<FrameComponent> components;
    // A component count larger than the data holds is cut to the entries that fit: 15 bytes carry
    // three.
    for (std::size_t i = 0; i < count && 6 + i * 3 + 2 < segment.data.size(); ++i) {
      const std::uint8_t* entry = &segment.data[6 + i * 3];
      components.push_back(FrameComponent{entry[0], static_cast<std::uint8_t>(entry[1] >> 4),
                                          static_cast<std::uint8_t>(entry[1] & 0x0F)});
    }
    return components;
  }
  return {};
}

QuantTables ReadQuantTables(const std::vector<JpegSegment>& segments) {
  QuantTables tables;
  tables.byNumber.resize(4);
  for (const JpegSegment& segment : segments) {
    if (segment.marker != kDQT) continue;
    std::size_t at = 0;
    while (at < segment.data.size()) {
      const std::uint8_t precision = segment.data[at] >> 4;
      const std::uint8_t number = segment.data[at] & 0x0F;
      ++at;
      const std::size_t entryBytes = precision == 0 ? 1 : 2;
      // A table takes 64 or 128 bytes after its header byte; a short one ends the reading and
      // keeps the earlier tables.
      if (number > 3 || at + 64 * entryBytes > segment.data.size()) return tables;
      if (precision != 0) tables.allEightBit = false;
      std::vector<std::uint16_t> values(64);
      for (std::size_t i = 0; i < 64; ++i) {
        values[i] = precision == 0 ? segment.data[at + i]
                                   : static_cast<std::uint16_t>((segment.data[at + 2 * i] << 8) |
                                                                segment.data[at + 2 * i + 1]);
      }
      at += 64 * entryBytes;
      tables.byNumber[number] = values;
    }
  }
  return tables;
}
