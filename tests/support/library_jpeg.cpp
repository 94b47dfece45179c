/*
 * Compresses raw samples into a JPEG held in memory by driving the JPEG library through its fixed
 * sequence: create, defaults, option overrides, start, optional comment marker, scanlines, finish.
 * Each option overrides a library default, so the overrides sit between the defaults and the
 * start. The finished bytes are copied into the returned vector before the library's buffer is
 * freed.
 */
#include "support/library_jpeg.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace brelvo_test {

std::vector<std::uint8_t> LibraryJpeg(const LibraryJpegOptions& options, const std::vector<std::uint8_t>& samples) {
  jpeg_compress_struct library{};
  jpeg_error_mgr errors{};
  // The standard error handler ends the process on a fatal library error, so nothing below checks
  // for failure.
  library.err = jpeg_std_error(&errors);
  jpeg_create_compress(&library);
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 the library allocates and grows the buffer itself; it stays ours
  // to free.
  jpeg_mem_dest(&library, &memory, &size);
  library.image_width = static_cast<JDIMENSION>(options.width);
  library.image_height = static_cast<JDIMENSION>(options.height);
  library.input_components = options.rgb ? 3 : 1;
  library.in_color_space = options.rgb ? JCS_RGB : JCS_GRAYSCALE;
  // Reads in_color_space, so that must already be set.
  jpeg_set_defaults(&library);
  if (options.quality >= 0) jpeg_set_quality(&library, options.quality, TRUE);
  if (options.lumaHorizontal > 0) library.comp_info[0].h_samp_factor = options.lumaHorizontal;
  if (options.lumaVertical > 0) library.comp_info[0].v_samp_factor = options.lumaVertical;
  library.smoothing_factor = options.smoothing;
  library.dct_method = JDCT_ISLOW;
  // The colour space resets the sampling and the markers: before the progression and the markers.
  if (options.grayscale) jpeg_set_colorspace(&library, JCS_GRAYSCALE);
  if (options.progressive) jpeg_simple_progression(&library);
  library.optimize_coding = options.optimizeCoding ? TRUE : FALSE;
  library.write_JFIF_header = options.jfifMarker ? TRUE : FALSE;
  library.write_Adobe_marker = FALSE;
  jpeg_start_compress(&library, TRUE);
  if (options.comment) {
    jpeg_write_marker(&library, JPEG_COM, options.commentBytes.data(), static_cast<unsigned>(options.commentBytes.size()));
  }
  // Counted from the input components: rgb input stored as grey still has 3 samples a pixel.
  const std::size_t rowSamples = static_cast<std::size_t>(options.width) * static_cast<std::size_t>(library.input_components);
  while (library.next_scanline < library.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(samples.data()) + static_cast<std::size_t>(library.next_scanline) * rowSamples;
    jpeg_write_scanlines(&library, &row, 1);
  }
  jpeg_finish_compress(&library);
  jpeg_destroy_compress(&library);
  std::vector<std::uint8_t> jpeg(memory, memory + size);
  std::free(memory);
  return jpeg;
}

}  // namespace brelvo_test
