#include "jpeg/decode_preview_jpeg.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "jpeg/jpeg_error_context.h"
#include "jpeg/swap_red_blue.h"
#include "portable_calls.h"
#include "state/filter_state.h"
#include "win32.h"

namespace {

// What the error way must reach lives in the caller's frame (see
// CompressionJob in the compression stage).
struct DecodeJob {
  jpeg_decompress_struct library;
  JpegErrorContext errors;
  std::FILE* file;
};

// The library calls, in order, up to the finish. Returns 1 when every row was
// decoded from intact data, 0 otherwise; the object is destroyed on the ways
// that return 0 and the file stays open.
int RunDecode(DecodeJob& job) {
  jpeg_decompress_struct& library = job.library;
  library.err = SetUpJpegErrorContext(job.errors);
  if (setjmp(job.errors.jump) != 0) {
    jpeg_destroy_decompress(&library);
    return 0;
  }
  jpeg_create_decompress(&library);
  jpeg_stdio_src(&library, job.file);
  jpeg_read_header(&library, TRUE);
  // A file of other dimensions than the run's picture would write past the
  // buffer: refuse it before anything is decoded.
  if (filterState.imageBuffer == nullptr ||
      library.image_width != static_cast<JDIMENSION>(filterState.imageWidth) ||
      library.image_height != static_cast<JDIMENSION>(filterState.imageHeight)) {
    jpeg_destroy_decompress(&library);
    return 0;
  }
  library.out_color_space = JCS_RGB;
  jpeg_start_decompress(&library);
  if (library.output_components != 3 ||
      library.output_width != static_cast<JDIMENSION>(filterState.imageWidth) ||
      library.output_height != static_cast<JDIMENSION>(filterState.imageHeight)) {
    jpeg_destroy_decompress(&library);
    return 0;
  }

  const std::size_t stride =
      ImageBufferStride(static_cast<std::int32_t>(library.output_width));
  while (library.output_scanline < library.output_height) {
    // The first decoded row is the top of the picture, the buffer's last row.
    const std::size_t bufferRow = library.output_height - 1 - library.output_scanline;
    JSAMPROW row = filterState.imageBuffer + bufferRow * stride;
    jpeg_read_scanlines(&library, &row, 1);
    SwapRedAndBlue(row, library.output_width);
  }
  jpeg_finish_decompress(&library);
  // A cut or corrupt file is only warned about: the library fills in what is
  // missing, so the picture was not decoded whole.
  if (job.errors.manager.num_warnings != 0) {
    jpeg_destroy_decompress(&library);
    return 0;
  }
  return 1;
}

}  // namespace

int DecodePreviewJpeg() {
  DecodeJob job{};
  job.file = OpenFileStream(filterState.tempJpegPath, "rbST");
  if (job.file == nullptr) return 0;

  // Set before decoding, so it stands whatever the decoding does.
  const long length = FileStreamLength(job.file);
  if (length >= 0) {
    filterState.jpegLength = length > std::numeric_limits<std::int32_t>::max()
                                 ? std::numeric_limits<std::int32_t>::max()
                                 : static_cast<std::int32_t>(length);
  }

  const int decoded = RunDecode(job);
  if (decoded != 0) jpeg_destroy_decompress(&job.library);
  std::fclose(job.file);
  return decoded;
}
