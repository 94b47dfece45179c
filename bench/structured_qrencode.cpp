// The peer pipeline's encoder where the qrencode program refuses the input
// (a record for 16 version 40 symbols): the same library and the same files as
// `qrencode -S -8 -v VERSION -l LEVEL -s 4 -m 4 -o BASE.png`, one 1-bit palette
// PNG per symbol named BASE-01.png, BASE-02.png, ...
//
//   structured_qrencode VERSION L|M|Q|H BASE.png < record
#include <png.h>
#include <qrencode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 4;    // pixels per module
constexpr int kMargin = 4;  // modules of quiet zone

// Returns 1 when the whole PNG is on disk and 0 on any failure. The file and the libpng structures
// are released on both paths.
int WriteSymbol(const QRcode& code, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  // With no handlers given, libpng prints its own error text and then jumps to the setjmp point
  // below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // info is null whenever png is, so the short circuit keeps png_jmpbuf away from a null png. A
  // later libpng error lands here again with a nonzero value and takes the same cleanup.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    std::fclose(file);
    return 0;
  }
  // A version 1 symbol has 21 modules a side, so its picture is (21 + 8) * 4 = 116 pixels wide.
  const int side = (code.width + 2 * kMargin) * kSize;
  // Index 0 is white, so a row cleared to zero is already quiet zone and light modules.
  png_color palette[2] = {{255, 255, 255}, {0, 0, 0}};
  png_init_io(png, file);
  png_set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 2);
  png_write_info(png, info);
  // One bit a pixel, rounded up to whole bytes: 116 pixels take 15.
  std::vector<png_byte> row(static_cast<std::size_t>(side + 7) / 8);
  for (int y = 0; y < side; ++y) {
    std::fill(row.begin(), row.end(), 0);
    // Rows 0 to 15 give -4 to -1, the top margin; row 16 gives module row 0.
    const int my = y / kSize - kMargin;
    if (my >= 0 && my < code.width) {
      for (int x = 0; x < side; ++x) {
        const int mx = x / kSize - kMargin;
        // The lowest bit of a libqrencode module is its colour, 1 for dark; the higher bits
        // describe the module's role and must be masked off.
        if (mx >= 0 && mx < code.width && (code.data[my * code.width + mx] & 1) != 0) {
          // The leftmost pixel is the highest bit: x = 17 sets 0x40 in byte 2.
          row[static_cast<std::size_t>(x / 8)] |= static_cast<png_byte>(0x80 >> (x % 8));
        }
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may be written out as late as this close, so its result decides success too.
  return std::fclose(file) == 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: structured_qrencode VERSION L|M|Q|H BASE.png < record\n");
    return 2;
  }
  const int version = std::atoi(argv[1]);
  const std::string levels = "LMQH";
  // The place in "LMQH" is also the distance from QR_ECLEVEL_L, as the library's levels run in
  // that order.
  const std::size_t level = levels.find(argv[2][0]);
  std::string base = argv[3];
  // An empty level argument finds nothing, so the test ends before argv[2][1] is read.
  if (version < 1 || version > 40 || level == std::string::npos || argv[2][1] != '\0') {
    std::fprintf(stderr, "structured_qrencode: bad version or level\n");
    return 2;
  }
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);

  std::vector<unsigned char> record;
  unsigned char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) record.insert(record.end(), buffer, buffer + n);

  QRcode_List* list = QRcode_encodeDataStructured(static_cast<int>(record.size()), record.data(), version,
                                                  static_cast<QRecLevel>(QR_ECLEVEL_L + static_cast<int>(level)));
  if (list == nullptr) {
    std::perror("structured_qrencode");
    return 1;
  }
  // A symbol that cannot be written sets the exit status, but the remaining ones are still tried.
  int status = 0;
  int index = 1;
  for (QRcode_List* entry = list; entry != nullptr; entry = entry->next, ++index) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%02d.png", index);
    if (WriteSymbol(*entry->code, base + suffix) == 0) status = 1;
  }
  QRcode_List_free(list);
  return status;
}
