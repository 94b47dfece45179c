// The JPEG library's bytes for every JPEG option the Configure dialog offers,
// made with the filter's library calls on a noisy picture: the compressed
// file and the picture decoded back as the preview decodes it, one line of
// digests a case. Built twice, against the system's libjpeg-turbo and for
// wasm against the web build's (run under node), so that a test can tell the
// two apart case by case.
//
//   web_jpeg_options WIDTH HEIGHT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct JpegOptions {
  int quality;
  int sampling;  // 0: 4:4:4, 1: 4:2:2, 2: 4:2:0
  int smoothing;
  bool grayscale;
  bool progressive;
};

// Gradients under noise, with runs clipped to black and white, so that every
// coefficient size and both ends of the colour conversion's range occur.
Bytes NoisyBgrPicture(int width, int height) {
  Bytes pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const int x = static_cast<int>(i / 3 % static_cast<std::size_t>(width));
    const int y = static_cast<int>(i / 3 / static_cast<std::size_t>(width));
    const int noise = static_cast<int>(state >> 24) % 96 - 48;
    int value = (x * 255 / width + y * 127 / height + static_cast<int>(i % 3) * 60) % 300 - 20 + noise;
    if ((x / 16 + y / 16) % 7 == 0) value = (x + y) % 2 == 0 ? 0 : 255;
    pixels[i] = static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  }
  return pixels;
}

// The filter's compression calls, in its order, into memory.
void QuietMessage(j_common_ptr);

Bytes Compress(const Bytes& pixels, int width, int height, const JpegOptions& options) {
  jpeg_compress_struct library;
  jpeg_error_mgr errors;
  library.err = jpeg_std_error(&errors);
  errors.output_message = QuietMessage;
  jpeg_create_compress(&library);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&library, &buffer, &length);
  library.image_width = static_cast<JDIMENSION>(width);
  library.image_height = static_cast<JDIMENSION>(height);
  library.input_components = 3;
  library.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&library);
  jpeg_set_quality(&library, options.quality, TRUE);
  library.comp_info[0].h_samp_factor = options.sampling == 0 ? 1 : 2;
  library.comp_info[0].v_samp_factor = options.sampling == 2 ? 2 : 1;
  library.smoothing_factor = options.smoothing;
  library.dct_method = JDCT_ISLOW;
  if (options.grayscale) jpeg_set_colorspace(&library, JCS_GRAYSCALE);
  if (options.progressive) jpeg_simple_progression(&library);
  library.write_JFIF_header = FALSE;
  library.write_Adobe_marker = FALSE;
  jpeg_start_compress(&library, TRUE);
  while (library.next_scanline < library.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) + static_cast<std::size_t>(library.next_scanline) * 3 *
                                                             static_cast<std::size_t>(width);
    jpeg_write_scanlines(&library, &row, 1);
  }
  jpeg_finish_compress(&library);
  jpeg_destroy_compress(&library);
  Bytes file(buffer, buffer + length);
  std::free(buffer);
  return file;
}

// The preview's decoding: the library's defaults, blue, green, red rows.
Bytes Decode(const Bytes& file) {
  jpeg_decompress_struct library;
  jpeg_error_mgr errors;
  library.err = jpeg_std_error(&errors);
  errors.output_message = QuietMessage;
  jpeg_create_decompress(&library);
  jpeg_mem_src(&library, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&library, TRUE);
  library.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&library);
  Bytes pixels(static_cast<std::size_t>(library.output_width) * 3 * library.output_height);
  while (library.output_scanline < library.output_height) {
    JSAMPROW row = pixels.data() + static_cast<std::size_t>(library.output_scanline) * 3 * library.output_width;
    jpeg_read_scanlines(&library, &row, 1);
  }
  jpeg_finish_decompress(&library);
  jpeg_destroy_decompress(&library);
  return pixels;
}

// The library's warnings (smoothing asked for 4:2:2, which has none) are
// part of what is compared only through the bytes.
void QuietMessage(j_common_ptr) {}

std::uint64_t Digest(const Bytes& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: web_jpeg_options WIDTH HEIGHT\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  if (width < 1 || height < 1 || width > 4000 || height > 4000) {
    std::fprintf(stderr, "web_jpeg_options: a size from 1 to 4000 pixels each way\n");
    return 2;
  }
  const Bytes picture = NoisyBgrPicture(width, height);
  // Both sides of each step of the quality scaling (below 50, from 50, the
  // tables of ones at 100) and the bar's ends.
  constexpr int kQualities[] = {0, 1, 12, 49, 50, 51, 80, 97, 100};
  constexpr int kSmoothings[] = {0, 1, 50, 100};
  for (int quality : kQualities) {
    for (int sampling = 0; sampling < 3; ++sampling) {
      for (int smoothing : kSmoothings) {
        for (int flags = 0; flags < 4; ++flags) {
          const JpegOptions options{quality, sampling, smoothing, (flags & 1) != 0, (flags & 2) != 0};
          const Bytes file = Compress(picture, width, height, options);
          std::printf("quality %d sampling %d smoothing %d grayscale %d progressive %d: file %zu %016llx, "
                      "decoded %016llx\n",
                      quality, sampling, smoothing, options.grayscale, options.progressive, file.size(),
                      static_cast<unsigned long long>(Digest(file)),
                      static_cast<unsigned long long>(Digest(Decode(file))));
        }
      }
    }
  }
  return 0;
}
