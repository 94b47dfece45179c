// One symbol as a packed 1-bit bitmap in movable memory.
#pragma once

#include <cstdint>

#include "qr/symbol_tables.h"
#include "win32.h"

// A movable global memory block holding a packed 1-bit bitmap: a 40-byte header,
// two colour entries (black, white), then the rows bottom-up.
using SymbolBitmap = HGLOBAL;
inline const SymbolBitmap kSymbolBitmapFailure = reinterpret_cast<SymbolBitmap>(static_cast<std::intptr_t>(-1));
constexpr int kSymbolBitmapHeaderSize = 48;

// One segment to one symbol bitmap, or kSymbolBitmapFailure.
SymbolBitmap EncodeSymbolBitmap(std::uint32_t length, ErrorLevel level, const std::uint8_t* bytes,
                                std::int32_t versionRequest);
