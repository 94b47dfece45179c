// Test helpers for the encoder: builders on the heap (so that the sanitizer
// sees every byte past one), and a reader that takes a finished symbol apart
// again, independently of the encoder's own placement code. Segments as an
// export lays them out come from structured_segments.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qr/symbol_builder.h"
#include "qr/symbol_tables.h"

namespace qr_test {

// The standard's mask conditions, written out here on their own: true when
// mask 0 to 7 inverts the data module at row i, column j.
bool Inverts(int mask, int i, int j);

// A zeroed builder of exactly its own size.
std::unique_ptr<SymbolBuilder> NewBuilder();

// A zeroed builder for one version and level with the geometry and the
// placement cursor set as the encoder sets them, and the function patterns drawn.
std::unique_ptr<SymbolBuilder> DrawnBuilder(std::int32_t versionIndex, ErrorLevel level = 0);

// The finished symbol's side x side modules, row by row.
std::vector<std::uint8_t> Modules(const SymbolBuilder& builder);

// Deterministic pseudo-random bytes.
std::vector<std::uint8_t> RandomBytes(std::uint32_t count, std::uint32_t seed);

// A finished symbol taken apart: the mask named by its format information (-1
// when the two copies disagree or name no mask of its level) and its codewords
// in placement order, unmasked, read along the standard's path.
struct ReadBack {
  std::int32_t mask = -1;
  std::vector<std::uint8_t> codewords;
};
ReadBack ReadSymbol(const SymbolBuilder& finished);

// The whole codeword stream expected for data codewords (already padded):
// interleaved blocks, then interleaved error correction, from a plain
// polynomial division of our own; marked as the encoder marks when marking.
std::vector<std::uint8_t> ExpectedStream(std::int32_t versionIndex, ErrorLevel level,
                                         const std::vector<std::uint8_t>& dataCodewords, bool marking);

// Data codewords padded with 0xEC, 0x11, ... to the symbol's capacity.
std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> data, std::int32_t versionIndex, ErrorLevel level);

}  // namespace qr_test
