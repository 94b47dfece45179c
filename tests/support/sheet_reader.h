// Reading a finished sheet back, as the host tests and the Windows tests do:
// every symbol with zxing-cpp cell by cell and with zbar as a whole, the
// Structured Append sequence and its parity, the record's frame, and the JPEG
// it carries, with the markers that show the options it was made with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/qr_readers.h"

namespace host_test {

// Data codewords of a symbol kind, from the QR standard's table.
struct SymbolKind {
  int version;
  int dataCodewords;
};

struct JpegFacts {
  bool progressive = false;
  int components = 0;
  int firstSampling = 0;  // horizontal << 4 | vertical of the first component
  bool protectComment = false;
};

// Walks the JPEG's markers up to the first scan.
JpegFacts InspectJpeg(const std::vector<std::uint8_t>& jpeg);

struct Sheet {
  std::vector<std::uint8_t> jpeg;  // the record's body
  int symbols = 0;
};

// Reads every symbol of the sheet, checks the sequence, its parity, the
// record's frame and the split over symbols of the given kind, and returns the
// JPEG it carries. Failures are reported as test failures.
Sheet ReadSheet(const std::string& path, SymbolKind kind, int scale);

// The same for a sheet already in memory (pixels per module: scale).
Sheet ReadSheetImage(const brelvo_test::LumImage& image, SymbolKind kind, int scale);

}  // namespace host_test
