// The penalty of one masked candidate symbol, on lines packed one bit per module.
// Used by mask selection; open to the tests so that each rule can be shown alone.
#pragma once

#include <cstdint>

#include "qr/symbol_builder.h"

constexpr int kMaxSide = 177;
constexpr int kLineWords = 3;

// One row or column, bit k (word k / 64, bit k % 64) for module k; 1 is light.
struct PackedLine {
  std::uint64_t words[kLineWords];
};

// The placed symbol before masking: the colour of every module, and which ones
// the mask may invert (data and remainder modules), by row and by column.
struct MaskBase {
  std::int32_t side;
  std::int32_t level;
  PackedLine rowLight[kMaxSide];
  PackedLine rowData[kMaxSide];
  PackedLine columnLight[kMaxSide];
  PackedLine columnData[kMaxSide];
};

// One masked candidate with its format information, by row and by column.
struct MaskedLines {
  PackedLine rows[kMaxSide];
  PackedLine columns[kMaxSide];
};

// Reads the builder's matrix (values 0 to 3) into base.
void PackMaskBase(const SymbolBuilder* builder, MaskBase* base);

// Runs of five or more equal modules in the first length modules of a line:
// each adds its length minus 2.
std::uint32_t RunPenalty(const PackedLine& line, std::int32_t length);

// 3 for every 2 x 2 block of equal modules among the first side rows and columns.
std::uint32_t BlockPenalty(const PackedLine* rows, std::int32_t side);

// 10 for every full 5 percent that the share of light modules is away from half.
std::uint32_t BalancePenalty(std::uint32_t light, std::uint32_t modules);

// The penalty of mask 0 to 7. Gives up as soon as the partial score reaches
// bound and returns that partial score, which is then not below bound.
std::uint32_t MaskPenalty(const MaskBase* base, std::int32_t mask, std::uint32_t bound, MaskedLines* work);

// Leaves the symbol masked with mask, its format information written, in the
// matrix: values 0 (dark) and 1 (light) only.
void WriteMaskedSymbol(SymbolBuilder* builder, std::int32_t mask);
