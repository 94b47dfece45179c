/*
 * Takes a joined record apart and proves that the JPEG in it can be decoded. ParseContentRecord
 * works by exact byte positions and hands back where the body lies; CheckJpegDecodes then takes
 * that stretch of bytes, looks at its two ends and runs libjpeg over all of it. The decoded pixels
 * are thrown away, since only errors and warnings matter.
 */
#include "reader/joining/record_check.h"

#include <cstring>

#include "common/jpeg_errors/jpeg_errors.h"

namespace {

constexpr char kPrefix[] = "CNTS:TYPE:image/jpeg;LNG:";
constexpr char kBodyMark[] = ";BODY:";
// A progressive JPEG keeps all its coefficients while it decodes; a body of a
// few dozen kilobytes that claims more pixels than this is refused unread.
constexpr double kMaxJpegPixels = 25e6;

// Everything that must outlive the jump is here, outside the frame that
// calls setjmp.
struct Decode {
  jpeg_decompress_struct info;
  JpegErrors errors;
  JSAMPLE* row = nullptr;
};

// Returns 0 on a library error, which jumps back to the setjmp, or on a header it refuses. It
// frees nothing itself: the caller cleans up d on every path.
int RunDecode(Decode& d, const std::uint8_t* jpeg, std::size_t length) {
  if (setjmp(d.errors.jump) != 0) return 0;
  jpeg_create_decompress(&d.info);
  jpeg_mem_src(&d.info, jpeg, static_cast<unsigned long>(length));
  if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return 0;
  // This must come before jpeg_start_decompress, which sets up the large buffers. 5000 x 5000 is
  // exactly the limit and passes; 5001 x 5000 does not.
  if (static_cast<double>(d.info.image_width) * d.info.image_height > kMaxJpegPixels) {
    std::snprintf(d.errors.message, sizeof d.errors.message, "it says it is %u x %u pixels, too many to decode",
                  d.info.image_width, d.info.image_height);
    return 0;
  }
  jpeg_start_decompress(&d.info);
  const std::size_t rowBytes = static_cast<std::size_t>(d.info.output_width) * d.info.output_components;
  d.row = new JSAMPLE[rowBytes];
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW rows[1] = {d.row};
    jpeg_read_scanlines(&d.info, rows, 1);
  }
  jpeg_finish_decompress(&d.info);
  return 1;
}

}  // namespace

// For LNG:5 the prefix takes 25 bytes, the digit 1 and the mark 6, so the body starts at 32 and
// the record must be 39 bytes long. The offset and length are written only on success.
int ParseContentRecord(const std::vector<std::uint8_t>& record, std::size_t& bodyOffset, std::size_t& bodyLength,
                       std::string& problem) {
  const std::size_t prefixLength = sizeof kPrefix - 1;
  if (record.size() < prefixLength || std::memcmp(record.data(), kPrefix, prefixLength) != 0) {
    problem = "the record does not start with \"CNTS:TYPE:image/jpeg;LNG:\"";
    return 0;
  }
  std::size_t at = prefixLength;
  std::size_t length = 0;
  std::size_t digits = 0;
  // Nine digits at most keep length from overflowing; a tenth stays unread and fails the
  // comparison with the mark.
  while (at < record.size() && record[at] >= '0' && record[at] <= '9' && digits < 9) {
    length = length * 10 + (record[at] - '0');
    ++at;
    ++digits;
  }
  const std::size_t markLength = sizeof kBodyMark - 1;
  if (digits == 0 || at + markLength > record.size() || std::memcmp(record.data() + at, kBodyMark, markLength) != 0) {
    problem = "the record's LNG: is not a number followed by \";BODY:\"";
    return 0;
  }
  at += markLength;
  // Once the size matches exactly, the two reads of the closing semicolons are in range.
  if (record.size() != at + length + 2) {
    problem = "the record's LNG: says " + std::to_string(length) + " bytes but the body has " +
              std::to_string(record.size() >= at + 2 ? record.size() - at - 2 : 0);
    return 0;
  }
  if (record[at + length] != ';' || record[at + length + 1] != ';') {
    problem = "the record does not end with \";;\"";
    return 0;
  }
  bodyOffset = at;
  bodyLength = length;
  return 1;
}

int CheckJpegDecodes(const std::uint8_t* jpeg, std::size_t length, std::string& problem) {
  if (length < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
    problem = "the body does not start with a JPEG start-of-image marker";
    return 0;
  }
  if (jpeg[length - 2] != 0xFF || jpeg[length - 1] != 0xD9) {
    problem = "the body does not end with a JPEG end-of-image marker";
    return 0;
  }
  Decode d;
  // Zeroed, so that jpeg_destroy_decompress does no harm even if creation failed early.
  std::memset(&d.info, 0, sizeof d.info);
  // Warnings (corrupt data, a premature end) are counted, not printed.
  d.info.err = SetUpJpegErrors(d.errors, JpegWarnings::counted);
  const int decoded = RunDecode(d, jpeg, length);
  const long warnings = d.errors.manager.num_warnings;
  jpeg_destroy_decompress(&d.info);
  delete[] d.row;
  if (!decoded) {
    problem = std::string("the JPEG does not decode: ") + d.errors.message;
    return 0;
  }
  // libjpeg patches over corrupt data and carries on, so finishing the decode is not proof enough.
  if (warnings > 0) {
    problem = "the JPEG decodes only with warnings (corrupt data)";
    return 0;
  }
  return 1;
}
