// One byte string to one finished QR symbol.
#pragma once

#include <cstdint>

#include "qr/symbol_builder.h"
#include "qr/symbol_tables.h"

// Encodes length data bytes (a leading 0xFF turns the block marking off and is
// not counted) into builder->matrix. versionRequest 0 picks the smallest version
// that fits. Returns 1 on success, 0 when the input cannot be encoded.
std::int32_t EncodeSymbol(SymbolBuilder* builder, std::int32_t versionRequest, std::uint32_t length,
                          ErrorLevel level, const std::uint8_t* bytes);
