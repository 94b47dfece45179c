/*
 * Runs zxing-cpp over one grey picture and turns each valid QR result into a SymbolRead with its
 * bytes, corners, level and, for part of a sequence, its header. The mode changes only the hints,
 * not the conversion.
 */
#include "reader/program/zxing_reading.h"

// Narrow strings for the level and the sequence id.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

namespace {

// zxing gives the parity as a decimal string.
int ParseParity(const std::string& id) {
  // At most three digits keep value under 1000, so it cannot overflow.
  if (id.empty() || id.size() > 3) return -1;
  int value = 0;
  for (char c : id) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  // The parity is one byte: "255" passes, "256" gives -1 like a malformed id.
  return value <= 255 ? value : -1;
}

}  // namespace

std::vector<SymbolRead> ReadWithZxing(const LumPicture& picture, ZxingMode mode) {
  std::vector<SymbolRead> found;
  if (!IsWholePicture(picture)) return found;
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setIsPure(mode == ZxingMode::pure);
  hints.setMaxNumberOfSymbols(255);
  if (mode == ZxingMode::global) hints.setBinarizer(ZXing::Binarizer::GlobalHistogram);
  // The view borrows the pixels and takes rows as lying width bytes apart, without padding.
  const ZXing::ImageView view(picture.pixels.data(), picture.width, picture.height, ZXing::ImageFormat::Lum);
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
    if (!result.isValid() || result.format() != ZXing::BarcodeFormat::QRCode) continue;
    SymbolRead symbol;
    const ZXing::ByteArray& bytes = result.bytes();
    symbol.bytes.assign(bytes.begin(), bytes.end());
    // A symbol outside a sequence keeps SymbolRead's initial values for these three.
    if (result.isPartOfSequence()) {
      symbol.position = result.sequenceIndex();
      symbol.total = result.sequenceSize();
      symbol.parity = ParseParity(result.sequenceId());
    }
    const std::string level = result.ecLevel();
    // An empty or longer level becomes '?'.
    symbol.level = level.size() == 1 ? level[0] : '?';
    const ZXing::Position& p = result.position();
    for (int i = 0; i < 4; ++i) symbol.where.corner[i] = {static_cast<double>(p[i].x), static_cast<double>(p[i].y)};
    symbol.reader = SymbolReader::zxing;
    found.push_back(std::move(symbol));
  }
  return found;
}
