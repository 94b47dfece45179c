// Reed-Solomon decoding of one QR block, errors and erasures together, over
// the encoder's GF(256). An erasure is a codeword known to be unsure: its
// place is given, so mending it costs half of what an error found costs.
#pragma once

#include <cstdint>
#include <vector>

struct BlockCorrection {
  int errors = 0;    // codewords found wrong by the decoder and mended
  int erasures = 0;  // codewords given as unsure (each counts, mended or not)
};

// Mends block in place: length codewords (data first, the highest power first),
// the last eccLength of them error correction; erasures are 0-based places in
// the block, each at most once. Returns 1 when 2 x errors + erasures fits in
// eccLength and the mended block is a codeword; otherwise 0, the block as given.
int CorrectBlock(std::uint8_t* block, int length, int eccLength, const std::vector<int>& erasures,
                 BlockCorrection& correction);
