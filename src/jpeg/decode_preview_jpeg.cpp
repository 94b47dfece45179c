#include "jpeg/decode_preview_jpeg.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "jpeg/jpeg_error_context.h"
#include "portable_calls.h"
#include "state/filter_state.h"
#include "win32.h"

namespace {

// What the error way must reach lives in the caller's frame (see
// CompressionJob in the compression stage).
struct DecodeJob {
  jpeg_decompress_struct library;
  JpegErrorContext errors;
  const std::uint8_t* bytes;
  std::size_t length;
};

// The library calls, in order, up to the finish. Returns 1 when every row was
// decoded from intact data, 0 otherwise; the object is destroyed on the ways
// that return 0.
int RunDecode(DecodeJob& job) {
  jpeg_decompress_struct& library = job.library;
  library.err = SetUpJpegErrorContext(job.errors);
  if (setjmp(job.errors.jump) != 0) {
    jpeg_destroy_decompress(&library);
    return 0;
  }
  jpeg_create_decompress(&library);
  // The whole file in memory: the library's Huffman decoder takes its fast
  // way only with enough bytes at hand, which a small stdio buffer keeps
  // denying it at every refill. An empty file is the library's error too.
  jpeg_mem_src(&library, job.bytes, static_cast<unsigned long>(job.length));
  jpeg_read_header(&library, TRUE);
  // A file of other dimensions than the run's picture would write past the
  // buffer: refuse it before anything is decoded.
  if (filterState.imageBuffer == nullptr ||
      library.image_width != static_cast<JDIMENSION>(filterState.imageWidth) ||
      library.image_height != static_cast<JDIMENSION>(filterState.imageHeight)) {
    jpeg_destroy_decompress(&library);
    return 0;
  }
  // The buffer's order, blue, green, red, straight from the colour converter;
  // a grayscale file comes out as three equal bytes.
  library.out_color_space = JCS_EXT_BGR;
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
  std::FILE* file = OpenFileStream(filterState.tempJpegPath, "rbST");
  if (file == nullptr) return 0;

  // Set before decoding, so it stands whatever the decoding does.
  const long length = FileStreamLength(file);
  if (length < 0) {
    std::fclose(file);
    return 0;
  }
  filterState.jpegLength = length > std::numeric_limits<std::int32_t>::max()
                               ? std::numeric_limits<std::int32_t>::max()
                               : static_cast<std::int32_t>(length);

  const std::size_t size = static_cast<std::size_t>(length);
  std::uint8_t* bytes = static_cast<std::uint8_t*>(HeapAlloc(GetProcessHeap(), 0, size > 0 ? size : 1));
  if (bytes == nullptr) {
    std::fclose(file);
    return 0;
  }
  DecodeJob job{};
  job.bytes = bytes;
  // A file that shrank since its length was taken decodes as far as it goes.
  job.length = std::fread(bytes, 1, size, file);
  std::fclose(file);

  const int decoded = RunDecode(job);
  if (decoded != 0) jpeg_destroy_decompress(&job.library);
  HeapFree(GetProcessHeap(), 0, bytes);
  return decoded;
}
