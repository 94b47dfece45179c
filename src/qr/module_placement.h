// The placement of a symbol's codewords along its zig-zag path.
#pragma once

#include <cstdint>

#include "qr/symbol_builder.h"

// Writes one codeword, most significant bit first, along the placement path.
void PlaceCodeword(SymbolBuilder* builder, std::uint8_t codeword);
