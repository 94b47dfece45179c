// The JPEG library called directly as the filter calls it at its default
// options (4:2:0, no smoothing, the slow exact DCT, no JFIF or Adobe marker;
// its default quality is 80), on red, green, blue rows in memory, and the
// result decoded back as a preview is: the benchmarks' peer and their measure
// of the filter's JPEG length. Include it after the platform's headers: the
// library's header follows their TRUE and FALSE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

// Compresses the width x height picture rgb (rows top first) at quality into
// a block the library allocates with malloc; the caller frees *jpeg. Returns
// its length.
inline unsigned long CompressAsTheFilter(const std::uint8_t* rgb, std::int32_t width, std::int32_t height, int quality,
                                         unsigned char** jpeg) {
  jpeg_compress_struct compress{};
  jpeg_error_mgr errors{};
  compress.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compress);
  *jpeg = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&compress, jpeg, &length);
  compress.image_width = static_cast<JDIMENSION>(width);
  compress.image_height = static_cast<JDIMENSION>(height);
  compress.input_components = 3;
  compress.in_color_space = JCS_RGB;
  jpeg_set_defaults(&compress);
  jpeg_set_quality(&compress, quality, TRUE);
  compress.comp_info[0].h_samp_factor = 2;
  compress.comp_info[0].v_samp_factor = 2;
  compress.smoothing_factor = 0;
  compress.dct_method = JDCT_ISLOW;
  compress.write_JFIF_header = FALSE;
  compress.write_Adobe_marker = FALSE;
  jpeg_start_compress(&compress, TRUE);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  while (compress.next_scanline < compress.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(rgb) + static_cast<std::size_t>(compress.next_scanline) * rowBytes;
    jpeg_write_scanlines(&compress, &row, 1);
  }
  jpeg_finish_compress(&compress);
  jpeg_destroy_compress(&compress);
  return length;
}

// Decodes the whole JPEG of length bytes into rows of rowBytes at out (rows
// top first, three bytes a pixel in space: JCS_RGB, JCS_EXT_BGR and the like).
inline void DecodeInMemory(const unsigned char* jpeg, unsigned long length, J_COLOR_SPACE space, std::uint8_t* out,
                           std::size_t rowBytes) {
  jpeg_decompress_struct decompress{};
  jpeg_error_mgr errors{};
  decompress.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&decompress);
  jpeg_mem_src(&decompress, jpeg, length);
  jpeg_read_header(&decompress, TRUE);
  decompress.out_color_space = space;
  jpeg_start_decompress(&decompress);
  while (decompress.output_scanline < decompress.output_height) {
    JSAMPROW row = out + decompress.output_scanline * rowBytes;
    jpeg_read_scanlines(&decompress, &row, 1);
  }
  jpeg_finish_decompress(&decompress);
  jpeg_destroy_decompress(&decompress);
}
