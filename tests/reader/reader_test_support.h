// What the reader tests share: pictures whose JPEG needs a known number of
// symbols, running brelvo and brelvo-read, the JPEG a clean sheet carries as
// an independent reader sees it, and pulling a few fields out of the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/brelvo_runs.h"
#include "support/qr_readers.h"

namespace reader_test {

// A gradient with per-pixel noise of up to noise levels: the noise sets how
// large the JPEG grows, so how many symbols it needs.
inline std::uint32_t Texture(int x, int y, int noise) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  h = (h ^ (h >> 15)) * 2654435761u;
  h ^= h >> 13;
  const std::uint32_t span = static_cast<std::uint32_t>(noise) + 1;
  const auto r = (static_cast<std::uint32_t>(x * 5) + h % span) & 0xFF;
  const auto g = (static_cast<std::uint32_t>(y * 7) + (h >> 8) % span) & 0xFF;
  const auto b = (static_cast<std::uint32_t>((x + y) * 3) + (h >> 16) % span) & 0xFF;
  return r << 24 | g << 16 | b << 8 | 0xFF;
}

// Each pixel as factor x factor pixels.
inline brelvo_test::LumImage Enlarge(const brelvo_test::LumImage& image, int factor) {
  brelvo_test::LumImage big;
  big.width = image.width * factor;
  big.height = image.height * factor;
  big.pixels.reserve(static_cast<std::size_t>(big.width) * static_cast<std::size_t>(big.height));
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x)
      big.pixels.push_back(image.pixels[static_cast<std::size_t>(y / factor * image.width + x / factor)]);
  return big;
}

// The body of the record that zbar joins from a clean sheet, checked for its
// frame; empty when zbar did not join it.
inline std::vector<std::uint8_t> JpegOnSheet(const brelvo_test::LumImage& sheet) {
  const std::vector<brelvo_test::ZbarSymbol> read = brelvo_test::ReadWithZbar(sheet);
  if (read.size() != 1 || read[0].partial) return {};
  const std::string record(read[0].bytes.begin(), read[0].bytes.end());
  const std::string prefix = "CNTS:TYPE:image/jpeg;LNG:";
  const std::size_t mark = record.find(";BODY:");
  if (record.compare(0, prefix.size(), prefix) != 0 || mark == std::string::npos) return {};
  const std::size_t length = std::stoul(record.substr(prefix.size(), mark - prefix.size()));
  if (record.size() != mark + 6 + length + 2) return {};
  return std::vector<std::uint8_t>(read[0].bytes.begin() + static_cast<std::ptrdiff_t>(mark + 6),
                                   read[0].bytes.begin() + static_cast<std::ptrdiff_t>(mark + 6 + length));
}

// The text of a JSON list that follows "name": [ ... the first time after from.
inline std::string JsonList(const std::string& json, const std::string& name, std::size_t from = 0) {
  const std::string key = "\"" + name + "\": [";
  const std::size_t at = json.find(key, from);
  if (at == std::string::npos) return "?";
  const std::size_t end = json.find(']', at);
  return json.substr(at + key.size(), end - at - key.size());
}

inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace reader_test
