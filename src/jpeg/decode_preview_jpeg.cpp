#include "jpeg/decode_preview_jpeg.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "jpeg/jpeg_library.h"
#include "portable_calls.h"
#include "state/filter_state.h"
#include "win32.h"

namespace {

// What the error way must reach lives in the caller's frame (see
// CompressionJob in the compression stage).
struct DecodeJob {
  jpeg_decompress_struct library;
  JpegErrors errors;
  std::uint8_t* bytes;
  std::size_t length;
  int decoded;  // set once every row was decoded from intact data
};

// The library calls, in order, from the header up to the finish. Returns 1
// when every row was decoded from intact data, 0 for a file that does not fit
// the run's buffer or that the library only warned about.
int DecodeRows(DecodeJob& job) {
  jpeg_decompress_struct& library = job.library;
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
    return 0;
  }
  // The buffer's order, blue, green, red, straight from the colour converter;
  // a grayscale file comes out as three equal bytes.
  library.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&library);
  if (library.output_components != 3 ||
      library.output_width != static_cast<JDIMENSION>(filterState.imageWidth) ||
      library.output_height != static_cast<JDIMENSION>(filterState.imageHeight)) {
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
  return job.errors.manager.num_warnings == 0 ? 1 : 0;
}

// Makes the library object, decodes the bytes and destroys the object again,
// on every way through as on the library's error. Returns 1 when the whole
// picture was decoded from intact data, 0 otherwise.
int RunDecode(DecodeJob& job) {
  job.library.err = SetUpJpegErrors(job.errors, JpegWarnings::counted);
  if (setjmp(job.errors.jump) == 0) {
    jpeg_create_decompress(&job.library);
    job.decoded = DecodeRows(job);
  }
  jpeg_destroy_decompress(&job.library);
  return job.decoded;
}

// Reads the temporary file whole into job.bytes, which the caller frees, and
// records its length in jpegLength first, so that it stands whatever the
// decoding does. Returns 1 when the bytes are there, 0 otherwise.
int ReadTemporaryFile(DecodeJob& job) {
  // Only the file this run's compression wrote: in a folder others may write,
  // another (a sparse giant) may have been renamed onto the name since.
  std::FILE* file = OpenRunJpeg();
  if (file == nullptr) return 0;
  const long length = FileStreamLength(file);
  if (length >= 0) {
    filterState.jpegLength = length > std::numeric_limits<std::int32_t>::max()
                                 ? std::numeric_limits<std::int32_t>::max()
                                 : static_cast<std::int32_t>(length);
    const std::size_t size = static_cast<std::size_t>(length);
    job.bytes = static_cast<std::uint8_t*>(HeapAlloc(GetProcessHeap(), 0, size > 0 ? size : 1));
    // A file that shrank since its length was taken decodes as far as it goes.
    if (job.bytes != nullptr) job.length = std::fread(job.bytes, 1, size, file);
  }
  std::fclose(file);
  return job.bytes != nullptr ? 1 : 0;
}

}  // namespace

int DecodePreviewJpeg() {
  DecodeJob job{};
  const int decoded = ReadTemporaryFile(job) != 0 ? RunDecode(job) : 0;
  if (job.bytes != nullptr) HeapFree(GetProcessHeap(), 0, job.bytes);
  return decoded;
}
