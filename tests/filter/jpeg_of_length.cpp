// Real JPEG files of an exact length for the export tests.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace export_test {

namespace {

// An 8 by 8 grey JPEG at quality, with a comment marker of commentLength
// varied bytes when commentLength is not negative.
std::vector<std::uint8_t> MakeJpeg(int quality, long commentLength) {
  jpeg_compress_struct compress{};
  jpeg_error_mgr errors{};
  compress.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compress);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&compress, &buffer, &size);
  compress.image_width = 8;
  compress.image_height = 8;
  compress.input_components = 1;
  compress.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&compress);
  jpeg_set_quality(&compress, quality, TRUE);
  compress.optimize_coding = TRUE;
  compress.write_JFIF_header = FALSE;
  jpeg_start_compress(&compress, TRUE);
  if (commentLength >= 0) {
    std::vector<JOCTET> comment(static_cast<std::size_t>(commentLength));
    for (std::size_t i = 0; i < comment.size(); ++i) comment[i] = static_cast<JOCTET>(i * 131 + 7);
    jpeg_write_marker(&compress, JPEG_COM, comment.data(), static_cast<unsigned>(comment.size()));
  }
  JSAMPLE row[8];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) row[x] = static_cast<JSAMPLE>(x * 30 + y * 3);
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&compress, rows, 1);
  }
  jpeg_finish_compress(&compress);
  jpeg_destroy_compress(&compress);
  std::vector<std::uint8_t> jpeg(buffer, buffer + size);
  std::free(buffer);
  return jpeg;
}

}  // namespace

std::vector<std::uint8_t> JpegOfLength(std::size_t length) {
  for (int quality = 10; quality <= 95; quality += 5) {
    const std::vector<std::uint8_t> bare = MakeJpeg(quality, -1);
    if (bare.size() == length) return bare;
    // A comment marker adds 4 bytes and its contents, up to 65533 of them.
    if (bare.size() + 4 > length || length - bare.size() - 4 > 65533) continue;
    std::vector<std::uint8_t> padded = MakeJpeg(quality, static_cast<long>(length - bare.size() - 4));
    if (padded.size() == length) return padded;
  }
  return {};
}

}  // namespace export_test
