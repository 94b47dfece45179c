// The Reed-Solomon codewords of one block of the codeword stream.
#include "qr/codeword_stream.h"

#include <cstring>

void ComputeEcc(std::int32_t eccIndex, std::uint32_t length, const std::uint8_t* data, std::uint8_t* out) {
  const std::uint32_t n = EccLengthTable[eccIndex];
  std::uint8_t g[30];
  std::memcpy(g, GeneratorTable[eccIndex].data(), n);
  // Polynomial long division in place; length + n must not exceed 160.
  std::uint8_t w[160] = {};
  std::memcpy(w, data, length);
  for (std::uint32_t i = 0; i < length; ++i) {
    // Zero has no logarithm; its table entry 0 would pass for the value 1.
    if (w[i] == 0) continue;
    const std::uint32_t e = GfLogTable[w[i]];
    for (std::uint32_t j = 0; j < n; ++j) {
      std::uint32_t t = g[j] + e;
      // Exponents repeat every 255: 200 + 100 gives 45.
      if (t >= 256) t -= 255;
      w[i + 1 + j] ^= GfExpTable[t];
    }
  }
  // The remainder is left just behind the data.
  std::memcpy(out, w + length, n);
}
