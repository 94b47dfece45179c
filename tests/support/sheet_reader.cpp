/*
 * Decodes a QR sheet twice and unwraps the JPEG inside, reporting each broken rule as a test
 * failure. ReadSheet loads the picture and hands it to ReadSheetImage, which cuts it into cells,
 * joins the symbols' bytes into one record, checks split, parity and frame, and copies the JPEG
 * out. InspectJpeg works apart from them on plain JPEG bytes. The checks are EXPECT macros because
 * gtest's ASSERT macros need a void function; where going on makes no sense, an early return gives
 * back an empty Sheet instead.
 */
#include "support/sheet_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/brelvo_runs.h"

namespace host_test {

JpegFacts InspectJpeg(const std::vector<std::uint8_t>& jpeg) {
  JpegFacts facts;
  // Skips the two-byte start marker, which has no length field.
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const std::uint8_t marker = jpeg[at + 1];
    // The length is big-endian and counts its own two bytes but not the marker: a segment at 2
    // with length 16 puts the next marker at 2 + 2 + 16 = 20.
    const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (at + 2 + length > jpeg.size()) break;
    const std::uint8_t* body = &jpeg[at + 4];
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      facts.progressive = marker == 0xC2;
      // The frame header holds precision (1 byte), height (2) and width (2) before the component
      // count; the first component's id is at 6 and its sampling at 7, 0x22 for 4:2:0.
      facts.components = body[5];
      facts.firstSampling = body[7];
    } else if (marker == 0xFE) {
      const std::string text(reinterpret_cast<const char*>(body), length - 2);
      facts.protectComment = text.find("copy=\"NO\"") != std::string::npos;
    } else if (marker == 0xDA) {
      // Entropy-coded data follows the scan header, so stepping by lengths ends here.
      break;
    }
    at += 2 + length;
  }
  return facts;
}

Sheet ReadSheet(const std::string& path, SymbolKind kind, int scale) {
  brelvo_test::LumImage image;
  EXPECT_EQ(LoadLum(path, &image), 1) << path;
  if (image.width == 0) return Sheet{};
  return ReadSheetImage(image, kind, scale);
}

Sheet ReadSheetImage(const brelvo_test::LumImage& image, SymbolKind kind, int scale) {
  Sheet sheet;

  // The grid is made of cells of the symbol plus its quiet zone.
  const int cell = (4 * (kind.version - 1) + 29) * scale;
  // Version 10 at scale 2 gives cells of (36 + 29) * 2 = 130 pixels, so three columns are 390
  // wide. A remainder means that kind or scale does not fit the sheet.
  EXPECT_EQ(image.width % cell, 0) << image.width;
  EXPECT_EQ(image.height % cell, 0) << image.height;

  // zxing-cpp reads each cell on its own: the symbols fill the grid row by
  // row in sequence order, and the cells after the last one stay white.
  const int columns = image.width / cell;
  const int rows = image.height / cell;
  std::vector<brelvo_test::ZxingSymbol> symbols;
  int emptyCells = 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      brelvo_test::LumImage cellImage;
      cellImage.width = cell;
      cellImage.height = cell;
      for (int y = 0; y < cell; ++y) {
        const auto start = image.pixels.begin() + (row * cell + y) * image.width + column * cell;
        cellImage.pixels.insert(cellImage.pixels.end(), start, start + cell);
      }
      const std::vector<brelvo_test::ZxingSymbol> found = brelvo_test::ReadWithZxing(cellImage, true);
      if (found.empty()) {
        ++emptyCells;
        EXPECT_TRUE(std::all_of(cellImage.pixels.begin(), cellImage.pixels.end(), [](std::uint8_t v) { return v == 255; }))
            << "cell " << row << "," << column << " is neither a symbol nor white";
        continue;
      }
      EXPECT_EQ(found.size(), 1u);
      EXPECT_EQ(emptyCells, 0) << "a symbol after an empty cell";
      EXPECT_EQ(found[0].sequenceIndex, row * columns + column);
      symbols.push_back(found[0]);
    }
  }
  const int count = static_cast<int>(symbols.size());
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 16);
  if (count == 0) return sheet;
  // Seven symbols in three columns leave two white cells in the third row; three or more would be
  // a whole row too many.
  EXPECT_LT(emptyCells, columns) << "no empty row";

  std::vector<std::uint8_t> record;
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(symbols[static_cast<std::size_t>(i)].sequenceIndex, i);
    EXPECT_EQ(symbols[static_cast<std::size_t>(i)].sequenceSize, count);
    record.insert(record.end(), symbols[static_cast<std::size_t>(i)].bytes.begin(),
                  symbols[static_cast<std::size_t>(i)].bytes.end());
  }
  // Each symbol but the last is full: its capacity less the header and count.
  const std::size_t header = kind.version >= 10 ? 5 : 4;
  // For 274 data codewords at version 10 this is 274 - 5 = 269.
  const std::size_t payload = static_cast<std::size_t>(kind.dataCodewords) - header;
  for (int i = 0; i + 1 < count; ++i) EXPECT_EQ(symbols[static_cast<std::size_t>(i)].bytes.size(), payload) << i;
  // Rounds up: 600 bytes at 269 each need (600 + 268) / 269 = 3 symbols.
  EXPECT_EQ(static_cast<std::size_t>(count), (record.size() + payload - 1) / payload);

  std::uint8_t parity = 0;
  // The parity is the XOR over the whole joined record, so each symbol must carry the same value.
  for (std::uint8_t byte : record) parity ^= byte;
  for (const auto& symbol : symbols) EXPECT_EQ(symbol.parity, parity);

  // zbar joins a complete set by itself.
  const std::vector<brelvo_test::ZbarSymbol> zbar = brelvo_test::ReadWithZbar(image);
  EXPECT_EQ(zbar.size(), 1u);
  if (zbar.size() == 1) {
    EXPECT_FALSE(zbar[0].partial);
    EXPECT_TRUE(zbar[0].bytes == record) << "zbar read " << zbar[0].bytes.size() << " bytes";
  }

  // "CNTS:TYPE:image/jpeg;LNG:<length>;BODY:<jpeg>;;"
  const std::string prefix = "CNTS:TYPE:image/jpeg;LNG:";
  const std::string text(record.begin(), record.end());
  EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0);
  const std::size_t bodyMark = text.find(";BODY:", prefix.size());
  EXPECT_NE(bodyMark, std::string::npos);
  if (bodyMark == std::string::npos) return sheet;
  const std::size_t length = std::stoul(text.substr(prefix.size(), bodyMark - prefix.size()));
  const std::size_t body = bodyMark + 6;
  // For a length of 1000 the prefix takes 25 bytes, the digits 4 and the body mark 6, so the body
  // starts at 35 and the record has 35 + 1000 + 2 = 1037 bytes.
  EXPECT_EQ(record.size(), body + length + 2);
  if (record.size() != body + length + 2) return sheet;
  EXPECT_EQ(text.substr(body + length), ";;");
  sheet.jpeg.assign(record.begin() + static_cast<std::ptrdiff_t>(body),
                    record.begin() + static_cast<std::ptrdiff_t>(body + length));
  sheet.symbols = count;
  return sheet;
}

}  // namespace host_test
