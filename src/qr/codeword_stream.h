// The error correction of the codeword stream.
#pragma once

#include <cstdint>

#include "qr/symbol_tables.h"

// Writes the error correction codewords of one block of length data codewords.
void ComputeEcc(std::int32_t eccIndex, std::uint32_t length, const std::uint8_t* data, std::uint8_t* out);
