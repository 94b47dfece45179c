#include "common/picture_input/jpeg_decode.h"

#include <csetjmp>
#include <string>
#include <vector>

#include "common/jpeg_errors/jpeg_errors.h"

namespace {

// Everything the jump back must find lives in the caller's frame.
struct DecodeJob {
  jpeg_decompress_struct library;
  JpegErrors errors;
  jpeg_progress_mgr progress;
  std::vector<JSAMPLE> row;
  std::vector<std::uint8_t> rgb;
  bool tooLarge = false;
  std::string limitReason;  // a limit of ours, not damage
};

// Called as each scan is taken in: a scan past the limit ends the decode
// before its pass over the picture.
void OnProgress(j_common_ptr library) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(library);
  if (decompress->input_scan_number > kMaxJpegScans) {
    static_cast<DecodeJob*>(library->client_data)->limitReason =
        "the JPEG has more than " + std::to_string(kMaxJpegScans) + " scans";
    StopJpeg(library, "");
  }
}

// Ink over ink, as GdkPixbuf has always read such files: every CMYK JPEG is
// taken as Photoshop writes it, inverted (255 is no ink).
std::uint8_t Times(unsigned a, unsigned b) { return static_cast<std::uint8_t>(a * b / 255u); }

int RunDecode(DecodeJob& job, const std::uint8_t* bytes, std::size_t size, const PictureRows& rows) {
  // Every warning of the library (a cut or corrupt stream) is damage.
  job.library.err = SetUpJpegErrors(job.errors, JpegWarnings::fatal);
  job.library.client_data = &job;  // kept by jpeg_create_decompress
  if (setjmp(job.errors.jump) != 0) {
    jpeg_destroy_decompress(&job.library);
    return 0;
  }
  jpeg_create_decompress(&job.library);
  job.progress.progress_monitor = OnProgress;
  job.library.progress = &job.progress;
  jpeg_mem_src(&job.library, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&job.library, TRUE);
  if (PictureTooLarge(job.library.image_width, job.library.image_height)) {
    job.tooLarge = true;
    job.limitReason = TooLargeReason(job.library.image_width, job.library.image_height);
    jpeg_destroy_decompress(&job.library);
    return 0;
  }
  const bool cmyk = job.library.jpeg_color_space == JCS_CMYK || job.library.jpeg_color_space == JCS_YCCK;
  job.library.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&job.library);
  const int width = static_cast<int>(job.library.output_width);
  const int height = static_cast<int>(job.library.output_height);
  job.row.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(job.library.output_components));
  if (cmyk) job.rgb.resize(static_cast<std::size_t>(width) * 3);
  rows.begin(rows.context, width, height);
  while (job.library.output_scanline < job.library.output_height) {
    const int y = static_cast<int>(job.library.output_scanline);
    JSAMPROW row = job.row.data();
    jpeg_read_scanlines(&job.library, &row, 1);
    if (!cmyk) {
      rows.row(rows.context, y, job.row.data(), 3);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const JSAMPLE* ink = &job.row[static_cast<std::size_t>(x) * 4];
      for (int c = 0; c < 3; ++c) job.rgb[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] = Times(ink[c], ink[3]);
    }
    rows.row(rows.context, y, job.rgb.data(), 3);
  }
  jpeg_finish_decompress(&job.library);
  jpeg_destroy_decompress(&job.library);
  return 1;
}

}  // namespace

int DecodeJpeg(const std::uint8_t* bytes, std::size_t size, const PictureRows& rows, std::string& reason,
               bool& tooLarge) {
  DecodeJob job{};
  const int decoded = RunDecode(job, bytes, size, rows);
  tooLarge = job.tooLarge;
  if (decoded == 0) {
    reason = !job.limitReason.empty() ? job.limitReason : std::string("the JPEG is damaged: ") + job.errors.message;
  }
  return decoded;
}
