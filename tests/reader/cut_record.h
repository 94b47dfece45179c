// A record cut into symbols of so many payload bytes each, as a reader gives
// them back: what the join tests start from without drawing a sheet.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reader/decoding/symbol_read.h"

inline std::vector<SymbolRead> Cut(const std::vector<std::uint8_t>& record, std::size_t payload, int parity,
                                   int picture = 0) {
  std::vector<SymbolRead> symbols;
  const int total = static_cast<int>((record.size() + payload - 1) / payload);
  for (int i = 0; i < total; ++i) {
    SymbolRead s;
    s.picture = picture;
    s.position = i;
    s.total = total;
    s.parity = parity;
    s.level = 'L';
    const std::size_t start = static_cast<std::size_t>(i) * payload;
    s.bytes.assign(record.begin() + static_cast<std::ptrdiff_t>(start),
                   record.begin() + static_cast<std::ptrdiff_t>(std::min(record.size(), start + payload)));
    symbols.push_back(s);
  }
  return symbols;
}
