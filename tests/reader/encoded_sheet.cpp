/*
 * Builds test sheets in memory. EncodeSheet cuts a record into equal shares, encodes each as one
 * symbol and pastes the symbols into a white grid. SheetOfSymbols works backwards: from the wanted
 * number of symbols it gets a record length, pads TinyJpeg towards it, then draws the sheet and
 * cuts the same record into the shares a reader should return. Failure shows as an empty image or
 * a 0, so callers must check before using the results.
 */
#include "encoded_sheet.h"

#include <algorithm>

#include "qr/encode_symbol.h"
#include "support/expected_record.h"
#include "support/library_jpeg.h"
#include "support/structured_segments.h"
#include "support/symbol_probe.h"

namespace reader_test {

std::uint8_t RecordParity(const std::vector<std::uint8_t>& record) { return brelvo_test::Parity(record); }

brelvo_test::LumImage EncodeSheet(const std::vector<std::uint8_t>& record, std::int32_t versionIndex, int level,
                                  std::uint8_t parity, bool marked) {
  brelvo_test::LumImage sheet;
  const auto errorLevel = static_cast<ErrorLevel>(level);
  const std::uint32_t payload = brelvo_test::SegmentPayload(versionIndex, errorLevel);
  const auto length = static_cast<std::uint32_t>(record.size());
  // Rounded up: 100 bytes at 40 a symbol give 139 / 40 = 3, the last holding 20. An empty record
  // gives 0 and must leave below, before total - 1 wraps.
  const std::uint32_t total = (length + payload - 1) / payload;
  if (total < 1 || total > 16) return sheet;
  const int columns = total == 1 ? 1 : total <= 4 ? 2 : total <= 9 ? 3 : 4;
  const int rows = static_cast<int>(total - 1) / columns + 1;
  // The side, 4 * versionIndex + 21, plus a quiet zone of 4 on both sides. It must match the size
  // of each symbol image pasted below.
  const int cell = 4 * versionIndex + 29;
  sheet.width = columns * cell;
  sheet.height = rows * cell;
  sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height), 255);
  for (std::uint32_t i = 0; i < total; ++i) {
    const std::uint32_t offset = i * payload;
    const std::uint32_t dataLength = length - offset < payload ? length - offset : payload;
    // A leading 0xFF turns the encoder's marking off.
    std::vector<std::uint8_t> segment(kSegmentCapacity + 1, 0xFF);
    // Marked segments overwrite the first 0xFF; unmarked ones start one byte later and keep it in
    // front. The encoder gets the buffer's start either way, and segmentLength does not count the
    // 0xFF.
    std::uint8_t* const start = segment.data() + (marked ? 0 : 1);
    const std::uint32_t segmentLength = brelvo_test::WriteSegment(i, total, parity, record.data() + offset, dataLength,
                                                                  versionIndex, errorLevel, start);
    auto builder = qr_test::NewBuilder();
    if (EncodeSymbol(builder.get(), versionIndex, segmentLength, errorLevel, segment.data()) != 1) return {};
    const brelvo_test::LumImage symbol = brelvo_test::LumFromModules(builder->matrix.modules, builder->side, 4, 1);
    const int left = static_cast<int>(i) % columns * cell, top = static_cast<int>(i) / columns * cell;
    for (int y = 0; y < symbol.height; ++y)
      for (int x = 0; x < symbol.width; ++x)
        sheet.pixels[static_cast<std::size_t>((top + y) * sheet.width + left + x)] =
            symbol.pixels[static_cast<std::size_t>(y * symbol.width + x)];
  }
  return sheet;
}

namespace {

// TinyJpeg grown by comment segments so that its record is recordLength bytes.
std::vector<std::uint8_t> JpegOfRecordLength(std::size_t recordLength) {
  const std::vector<std::uint8_t> tiny = TinyJpeg();
  // The record's prefix names the JPEG's length: a few rounds settle its digits.
  std::size_t jpegLength = recordLength;
  // The wanted length minus the prefix size. Were the prefix 20 bytes plus the digits, 1005 would
  // go to 981, 982, 982. The subtraction may wrap below zero; adding jpegLength brings it back.
  for (int i = 0; i < 3; ++i) jpegLength = recordLength - brelvo_test::ExpectedRecord(std::vector<std::uint8_t>(jpegLength)).size() + jpegLength;
  std::vector<std::uint8_t> jpeg(tiny.begin(), tiny.begin() + 2);  // the start of image
  const std::vector<std::uint8_t> filler = brelvo_test::TestRecord(jpegLength, 7);
  std::size_t left = jpegLength - tiny.size(), used = 0;
  while (left > 4) {
    // A segment costs 4 bytes besides its body, and its length field counts its own 2 bytes, hence
    // 65533 at most. With 104 left, body is 100, the field says 102 and nothing remains.
    const std::size_t body = std::min<std::size_t>(left - 4, 65533);
    jpeg.insert(jpeg.end(), {0xFF, 0xFE, static_cast<std::uint8_t>((body + 2) >> 8), static_cast<std::uint8_t>((body + 2) & 0xFF)});
    jpeg.insert(jpeg.end(), filler.begin() + static_cast<std::ptrdiff_t>(used), filler.begin() + static_cast<std::ptrdiff_t>(used + body));
    used += body;
    left -= body + 4;
  }
  jpeg.insert(jpeg.end(), tiny.begin() + 2, tiny.end());
  return jpeg;
}

}  // namespace

int SheetOfSymbols(int version, int level, int symbols, brelvo_test::LumImage& sheet, std::vector<std::uint8_t>& jpeg,
                   std::vector<std::uint8_t>& record, std::vector<std::vector<std::uint8_t>>& pieces) {
  if (version < 1 || version > 40 || level < 0 || level > 3 || symbols < 1 || symbols > 16) return 0;
  const std::uint32_t payload = brelvo_test::SegmentPayload(version - 1, level);
  // Half a share in the last symbol leaves room on both sides, so a record a few bytes off still
  // needs the same number of symbols.
  jpeg = JpegOfRecordLength(payload * static_cast<std::size_t>(symbols - 1) + payload / 2);
  record = brelvo_test::ExpectedRecord(jpeg);
  sheet = EncodeSheet(record, version - 1, level, RecordParity(record));
  pieces.clear();
  for (std::size_t at = 0; at < record.size(); at += payload) {
    pieces.emplace_back(record.begin() + static_cast<std::ptrdiff_t>(at),
                        record.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(record.size(), at + payload)));
  }
  return sheet.width > 0 && static_cast<int>(pieces.size()) == symbols ? 1 : 0;
}

std::vector<std::uint8_t> TinyJpeg() {
  brelvo_test::LibraryJpegOptions options;
  options.width = 8;
  options.height = 8;
  options.quality = 50;
  options.optimizeCoding = true;
  options.jfifMarker = false;
  std::vector<std::uint8_t> samples;
  // The samples rise smoothly from 96 to 180, which keeps the coded data short.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) samples.push_back(static_cast<std::uint8_t>(96 + 8 * x + 4 * y));
  return brelvo_test::LibraryJpeg(options, samples);
}

}  // namespace reader_test
