// Function patterns of a symbol and the placement of its codewords.
#pragma once

#include <cstdint>

#include "qr/symbol_builder.h"

// Fills the matrix with free modules and draws finder, separator, timing,
// alignment and version patterns and the reserved format areas.
void DrawFunctionPatterns(SymbolBuilder* builder);

// Writes one codeword, most significant bit first, along the placement path.
void PlaceCodeword(SymbolBuilder* builder, std::uint8_t codeword);
