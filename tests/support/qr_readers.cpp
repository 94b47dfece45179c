// zbar's header must come before zxing-cpp's: the two clash otherwise. Its C++
// part needs exceptions, so this one file is built with them.
#include <zbar.h>

// Has to stand before the ZXing headers, which look at it while they are being included.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/qr_readers.h"

namespace brelvo_test {
namespace {

ZXing::DecodeHints QrHints(bool pure) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setIsPure(pure);
  return hints;
}

// The size check matters because the view gets a bare pointer and takes the rows as width bytes
// apart with no padding. An empty or mismatched image gives no results instead of a read past the
// pixels.
ZXing::Results ReadResults(const LumImage& image, bool pure) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    return {};
  }
  ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
  return ZXing::ReadBarcodes(view, QrHints(pure));
}

// zxing reports the parity as a decimal string; anything else is "no parity".
int ParseParity(const std::string& id) {
  // At most three digits keeps the value at 999 or less, so the sum can't overflow. "149" builds
  // up as 1, 14, 149, while "256" is rejected at the end as more than a byte.
  if (id.empty() || id.size() > 3) return -1;
  int value = 0;
  for (char c : id) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= 255 ? value : -1;
}

// Built byte by byte, so neither the alignment of p nor the host's byte order matters. The casts
// come before the shifts so that a top byte of 0x80 or more doesn't reach the sign bit of an int.
std::uint32_t LittleEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t LittleEndian16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

std::vector<ZxingSymbol> ReadWithZxing(const LumImage& image, bool pure) {
  std::vector<ZxingSymbol> symbols;
  for (const ZXing::Result& result : ReadResults(image, pure)) {
    if (!result.isValid()) continue;
    ZxingSymbol symbol;
    const ZXing::ByteArray& bytes = result.bytes();
    symbol.bytes.assign(bytes.begin(), bytes.end());
    symbol.sequenceIndex = result.sequenceIndex();
    symbol.sequenceSize = result.sequenceSize();
    symbol.parity = result.isPartOfSequence() ? ParseParity(result.sequenceId()) : -1;
    symbols.push_back(std::move(symbol));
  }
  return symbols;
}

int ReadMergedWithZxing(const std::vector<LumImage>& images, bool pure, std::vector<std::uint8_t>* joined) {
  ZXing::Results all;
  for (const LumImage& image : images) {
    for (ZXing::Result& result : ReadResults(image, pure)) {
      if (result.isValid()) all.push_back(std::move(result));
    }
  }
  if (all.empty()) return 0;
  // The merge quietly joins an incomplete set too; demand every position once.
  const int size = all.front().sequenceSize();
  // A symbol outside any sequence reports a size below 1 and ends here. On every return of 0,
  // joined keeps its old content.
  if (size < 1 || static_cast<int>(all.size()) != size) return 0;
  std::vector<bool> seen(static_cast<std::size_t>(size), false);
  for (const ZXing::Result& result : all) {
    const int index = result.sequenceIndex();
    // With exactly size results, each in range and none repeated, every position must be present,
    // so no separate check for gaps is needed.
    if (result.sequenceSize() != size || index < 0 || index >= size || seen[static_cast<std::size_t>(index)]) return 0;
    seen[static_cast<std::size_t>(index)] = true;
  }
  ZXing::Result merged = ZXing::MergeStructuredAppendSequence(all);
  if (!merged.isValid()) return 0;
  const ZXing::ByteArray& bytes = merged.bytes();
  joined->assign(bytes.begin(), bytes.end());
  return 1;
}

std::vector<ZbarSymbol> ReadWithZbar(const LumImage& image) {
  std::vector<ZbarSymbol> symbols;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    return symbols;
  }
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  // ZBAR_NONE addresses all symbologies, so this switches everything off; the QR line must follow
  // it or it would be undone.
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  // Without binary mode zbar converts the payload to text.
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
  zbar::zbar_image_t* zimage = zbar::zbar_image_create();
  // Y800 is zbar's name for one luminance byte per pixel, the layout of LumImage.
  zbar::zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(zimage, static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
  // No cleanup handler: the pixels stay ours.
  zbar::zbar_image_set_data(zimage, image.pixels.data(), image.pixels.size(), nullptr);
  if (zbar::zbar_scan_image(scanner, zimage) > 0) {
    for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(zimage); s; s = zbar::zbar_symbol_next(s)) {
      const zbar::zbar_symbol_type_t type = zbar::zbar_symbol_get_type(s);
      if (type != zbar::ZBAR_QRCODE && type != zbar::ZBAR_PARTIAL) continue;
      ZbarSymbol symbol;
      const char* data = zbar::zbar_symbol_get_data(s);
      const unsigned length = zbar::zbar_symbol_get_data_length(s);
      // Copied by length, as a binary payload may contain zero bytes. The copy is needed because
      // the data belongs to the image destroyed below.
      symbol.bytes.assign(reinterpret_cast<const std::uint8_t*>(data), reinterpret_cast<const std::uint8_t*>(data) + length);
      symbol.partial = type == zbar::ZBAR_PARTIAL;
      symbols.push_back(std::move(symbol));
    }
  }
  zbar::zbar_image_destroy(zimage);
  zbar::zbar_image_scanner_destroy(scanner);
  return symbols;
}

int LumFromDib1(const std::uint8_t* block, std::size_t blockSize, int scale, LumImage* out) {
  constexpr std::size_t kHeader = 40;
  constexpr std::size_t kPalette = 8;
  // The length is checked before any header field is read.
  if (!block || scale < 1 || blockSize < kHeader + kPalette) return 0;
  if (LittleEndian32(block) != kHeader || LittleEndian16(block + 14) != 1 || LittleEndian16(block + 12) != 1) return 0;
  const std::int32_t width = static_cast<std::int32_t>(LittleEndian32(block + 4));
  const std::int32_t rawHeight = static_cast<std::int32_t>(LittleEndian32(block + 8));
  // The lower bound on the height also keeps the negation below from overflowing. Refusals all
  // come before out is written.
  if (width <= 0 || rawHeight == 0 || width > 100000 || rawHeight > 100000 || rawHeight < -100000) return 0;
  const bool bottomUp = rawHeight > 0;
  const int height = bottomUp ? rawHeight : -rawHeight;
  // Rows are padded to whole 32-bit units: 33 pixels give 64 / 32 * 4 = 8 bytes.
  const std::size_t stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  if (blockSize < kHeader + kPalette + stride * static_cast<std::size_t>(height)) return 0;
  std::uint8_t colour[2];
  for (int i = 0; i < 2; ++i) {
    const std::uint8_t* q = block + kHeader + 4 * i;  // blue, green, red, reserved
    // The weights add up to 1000, so white stays 255 and the result fits a byte. Taking both greys
    // from the colour table lets either index be the dark one.
    colour[i] = static_cast<std::uint8_t>((114 * q[0] + 587 * q[1] + 299 * q[2]) / 1000);
  }
  const std::uint8_t* rows = block + kHeader + kPalette;
  out->width = width * scale;
  out->height = height * scale;
  out->pixels.assign(static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height), 0);
  for (int y = 0; y < out->height; ++y) {
    const int line = y / scale;
    const std::uint8_t* row = rows + stride * static_cast<std::size_t>(bottomUp ? height - 1 - line : line);
    std::uint8_t* target = out->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out->width);
    for (int x = 0; x < out->width; ++x) {
      const int px = x / scale;
      // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
      target[x] = colour[(row[px / 8] >> (7 - px % 8)) & 1];
    }
  }
  return 1;
}

int LumFromBgra32(const std::uint8_t* pixels, int width, int height, int stride, int scale, LumImage* out) {
  // The stride may exceed the pixel bytes, for padding, but not fall short: 10 pixels need 40, so
  // 39 is refused.
  if (!pixels || width <= 0 || height <= 0 || scale < 1 || stride < width * 4) return 0;
  out->width = width * scale;
  out->height = height * scale;
  out->pixels.assign(static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height), 0);
  for (int y = 0; y < out->height; ++y) {
    const int line = y / scale;
    const std::uint8_t* row = pixels + static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1 - line);
    std::uint8_t* target = out->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out->width);
    for (int x = 0; x < out->width; ++x) {
      const std::uint8_t* p = row + 4 * (x / scale);
      // The fourth byte, alpha, plays no part.
      target[x] = static_cast<std::uint8_t>((114 * p[0] + 587 * p[1] + 299 * p[2]) / 1000);
    }
  }
  return 1;
}

LumImage LumFromModules(const std::uint8_t* modules, int side, int quietZone, int scale) {
  LumImage image;
  // Bad arguments give the empty 0 x 0 image, for which both readers return no symbols.
  if (!modules || side <= 0 || quietZone < 0 || scale < 1) return image;
  const int full = side + 2 * quietZone;
  image.width = image.height = full * scale;
  // Everything starts out white, so the quiet zone is finished here and the loops only paint dark
  // modules.
  image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 255);
  for (int y = 0; y < image.height; ++y) {
    // With quietZone 4 and scale 3, rows 0 to 11 give -4 to -1 and are skipped; row 12 is the
    // first of module row 0.
    const int r = y / scale - quietZone;
    if (r < 0 || r >= side) continue;
    for (int x = 0; x < image.width; ++x) {
      const int c = x / scale - quietZone;
      if (c < 0 || c >= side) continue;
      if ((modules[r * side + c] & 1) == 0) {
        image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)] = 0;
      }
    }
  }
  return image;
}

int WritePgm(const LumImage& image, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fprintf(file, "P5\n%d %d\n255\n", image.width, image.height);
  const std::size_t written = std::fwrite(image.pixels.data(), 1, image.pixels.size(), file);
  // Closing flushes what is still buffered, so a full disk may show only here. The file is closed
  // even after a short write, and both results count.
  const int closed = std::fclose(file) == 0;
  return closed && written == image.pixels.size();
}

}  // namespace brelvo_test
