// A file's bytes, and the JPEG inside a content record that a reader printed,
// for the benchmarks that compare what was read with what the sheet carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reader/joining/record_check.h"

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empty when the bytes are no whole record.
inline std::vector<std::uint8_t> JpegOfRecord(const std::vector<std::uint8_t>& printed) {
  std::size_t offset = 0, length = 0;
  std::string problem;
  if (!ParseContentRecord(printed, offset, length, problem)) return {};
  return std::vector<std::uint8_t>(printed.begin() + static_cast<std::ptrdiff_t>(offset),
                                   printed.begin() + static_cast<std::ptrdiff_t>(offset + length));
}
