// What the overlapping-run, hostile-input and planted-file tests of the brelvo
// program share besides running it: the unprivileged user a root test
// becomes, the JPEG a sheet carries, a settings file the dialog could have
// written, and a white PNG of any size.
#pragma once

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_fields.h"
#include "support/brelvo_runs.h"

namespace host_test {

// The user that a test running as root becomes to meet a directory it cannot
// write; a test not running as root stays itself.
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

inline bool RunningAsRoot() { return geteuid() == 0; }

// The JPEG that a sheet carries, read by zbar, which joins the Structured
// Append set itself; empty when the sheet does not read as one whole record.
inline std::vector<std::uint8_t> JpegOnSheet(const std::string& sheetPath) {
  brelvo_test::LumImage image;
  if (LoadLum(sheetPath, &image) == 0) return {};
  const std::vector<brelvo_test::ZbarSymbol> symbols = brelvo_test::ReadWithZbar(image);
  if (symbols.size() != 1 || symbols[0].partial) return {};
  const std::string record(symbols[0].bytes.begin(), symbols[0].bytes.end());
  const std::string prefix = "CNTS:TYPE:image/jpeg;LNG:";
  const std::size_t body = record.find(";BODY:");
  if (record.compare(0, prefix.size(), prefix) != 0 || body == std::string::npos || record.size() < body + 8) return {};
  const std::size_t length = std::stoul(record.substr(prefix.size(), body - prefix.size()));
  if (record.size() != body + 6 + length + 2 || record.compare(record.size() - 2, 2, ";;") != 0) return {};
  return std::vector<std::uint8_t>(symbols[0].bytes.begin() + static_cast<std::ptrdiff_t>(body + 6),
                                   symbols[0].bytes.begin() + static_cast<std::ptrdiff_t>(body + 6 + length));
}

// A settings file the dialog could have written: the record's size, every
// field in the range the dialog stores.
inline bool SettingsFileValid(const std::string& path, std::string& why) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  if (bytes.size() != kSettingsFileSize) {
    why = "size " + std::to_string(bytes.size());
    return false;
  }
  for (const SettingsField& field : kSettingsFields) {
    const std::int32_t value = SettingsFieldValue(bytes.data(), field);
    if (!SettingsValueAllowed(field, value)) {
      why = std::string(field.name) + " holds " + std::to_string(value);
      return false;
    }
  }
  return true;
}

// A PNG of a white 1-bit gray picture, made here so the fixture stays small
// however large the picture: the rows are all zero and deflate to next to
// nothing.
inline std::vector<std::uint8_t> WhitePng(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto put32 = [](std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    put32(png, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  };
  std::vector<std::uint8_t> header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {1, 0, 0, 0, 0});  // 1 bit, gray, deflate, no filter, no interlace
  chunk("IHDR", header);
  // Rows of a filter byte 0 and white bits.
  std::vector<std::uint8_t> row(1 + (width + 7) / 8, 0xFF);
  row[0] = 0;
  z_stream stream{};
  deflateInit(&stream, 9);
  std::vector<std::uint8_t> compressed;
  std::vector<std::uint8_t> buffer(1 << 16);
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    stream.next_in = last ? nullptr : row.data();
    stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.insert(compressed.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  chunk("IDAT", compressed);
  chunk("IEND", {});
  return png;
}

}  // namespace host_test
