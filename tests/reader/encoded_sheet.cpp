#include "encoded_sheet.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qr/codeword_stream.h"
#include "qr/structured_segments.h"
#include "qr/symbol_probe.h"

// After the encoder's headers: the platform's TRUE and FALSE come first.
#include <jpeglib.h>

namespace reader_test {

std::uint8_t RecordParity(const std::vector<std::uint8_t>& record) { return brelvo_test::Parity(record); }

std::vector<std::uint8_t> ContentRecord(const std::vector<std::uint8_t>& jpeg) {
  const std::string prefix = "CNTS:TYPE:image/jpeg;LNG:" + std::to_string(jpeg.size()) + ";BODY:";
  std::vector<std::uint8_t> record(prefix.begin(), prefix.end());
  record.insert(record.end(), jpeg.begin(), jpeg.end());
  record.push_back(';');
  record.push_back(';');
  return record;
}

brelvo_test::LumImage EncodeSheet(const std::vector<std::uint8_t>& record, std::int32_t versionIndex, int level,
                                  std::uint8_t parity) {
  brelvo_test::LumImage sheet;
  const auto errorLevel = static_cast<ErrorLevel>(level);
  const std::uint32_t payload = brelvo_test::SegmentPayload(versionIndex, errorLevel);
  const auto length = static_cast<std::uint32_t>(record.size());
  const std::uint32_t total = (length + payload - 1) / payload;
  if (total < 1 || total > 16) return sheet;
  const int columns = total == 1 ? 1 : total <= 4 ? 2 : total <= 9 ? 3 : 4;
  const int rows = static_cast<int>(total - 1) / columns + 1;
  const int cell = 4 * versionIndex + 29;
  sheet.width = columns * cell;
  sheet.height = rows * cell;
  sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height), 255);
  for (std::uint32_t i = 0; i < total; ++i) {
    const std::uint32_t offset = i * payload;
    const std::uint32_t dataLength = length - offset < payload ? length - offset : payload;
    std::vector<std::uint8_t> segment(kSegmentCapacity);
    const std::uint32_t segmentLength = brelvo_test::WriteSegment(i, total, parity, record.data() + offset, dataLength,
                                                                  versionIndex, errorLevel, segment.data());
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

std::vector<std::uint8_t> TinyJpeg() {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 50, TRUE);
  info.optimize_coding = TRUE;
  info.write_JFIF_header = FALSE;
  jpeg_start_compress(&info, TRUE);
  JSAMPLE row[8];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) row[x] = static_cast<JSAMPLE>(96 + 8 * x + 4 * y);
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<std::uint8_t> jpeg(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return jpeg;
}

}  // namespace reader_test
