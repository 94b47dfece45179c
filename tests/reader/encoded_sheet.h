// Sheets made with our own encoder straight from a record, for what brelvo
// cannot make: records too small for its JPEGs, and headers with a wrong parity.
#pragma once

#include <cstdint>
#include <vector>

#include "support/qr_readers.h"

namespace reader_test {

// The record cut into Structured Append segments of (versionIndex, level) as
// the filter cuts them, every header carrying parity, the symbols laid out in
// the sheet's grid at one pixel per module; every block marked as brelvo
// marks them, or none, as other encoders leave them. An empty image when the
// record needs more than 16 symbols or a symbol cannot be encoded.
brelvo_test::LumImage EncodeSheet(const std::vector<std::uint8_t>& record, std::int32_t versionIndex, int level,
                                  std::uint8_t parity, bool marked = true);

// A sheet of symbols symbols of (version, level), full but the last, which
// is half full: a small JPEG grown by comment segments of data-like bytes,
// its record, and each symbol's share of it. 0 when it cannot be made.
int SheetOfSymbols(int version, int level, int symbols, brelvo_test::LumImage& sheet, std::vector<std::uint8_t>& jpeg,
                   std::vector<std::uint8_t>& record, std::vector<std::vector<std::uint8_t>>& pieces);

std::uint8_t RecordParity(const std::vector<std::uint8_t>& record);

// A gray 8 x 8 JPEG with Huffman tables fitted to it: about 150 bytes, small
// enough for version 1 symbols.
std::vector<std::uint8_t> TinyJpeg();

}  // namespace reader_test
