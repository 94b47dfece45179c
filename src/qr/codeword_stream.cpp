// Data codewords, padding, Reed-Solomon blocks, marking and interleaving: the
// codeword stream of one symbol, handed to placement one codeword at a time.
#include <cstring>

#include "qr/codeword_stream.h"
#include "qr/function_patterns.h"
#include "qr/mask_selection.h"
#include "qr/module_placement.h"

void ComputeEcc(std::int32_t eccIndex, std::uint32_t length, const std::uint8_t* data, std::uint8_t* out) {
  const std::uint32_t n = EccLengthTable[eccIndex];
  std::uint8_t g[30];
  std::memcpy(g, GeneratorTable[eccIndex].data(), n);
  std::uint8_t w[160] = {};
  std::memcpy(w, data, length);
  for (std::uint32_t i = 0; i < length; ++i) {
    if (w[i] == 0) continue;
    const std::uint32_t e = GfLogTable[w[i]];
    for (std::uint32_t j = 0; j < n; ++j) {
      std::uint32_t t = g[j] + e;
      if (t >= 256) t -= 255;
      w[i + 1 + j] ^= GfExpTable[t];
    }
  }
  std::memcpy(out, w + length, n);
}

std::int32_t EncodeSymbol(SymbolBuilder* builder, std::int32_t versionRequest, std::uint32_t length,
                          ErrorLevel level, const std::uint8_t* bytes) {
  // The level indexes every table; one outside them would read past their ends.
  if (static_cast<std::uint32_t>(level) >= kLevelCount) return 0;
  const std::uint32_t smallest = SmallestVersion(static_cast<std::uint32_t>(level), length);
  if (smallest == kVersionCount) return 0;
  std::uint32_t version = smallest;
  if (versionRequest != 0) {
    // Likewise a request beyond version 40, or a negative one, is refused.
    if (static_cast<std::uint32_t>(versionRequest) < smallest ||
        static_cast<std::uint32_t>(versionRequest) >= kVersionCount) {
      return 0;
    }
    version = static_cast<std::uint32_t>(versionRequest);
  }

  builder->version = static_cast<std::int32_t>(version);
  builder->level = level;
  builder->side = 4 * builder->version + 21;
  builder->moduleCount = builder->side * builder->side;
  const SymbolSpec& spec = SymbolSpecTable[version * kLevelCount + static_cast<std::uint32_t>(level)];
  builder->eccIndex = spec.eccIndex;
  builder->cursorColumn = builder->side - 1;
  builder->cursorRow = builder->side - 1;
  builder->rowStep = -1;
  builder->cursorPosition = builder->matrix.modules + builder->moduleCount - 1;

  const std::uint32_t d = static_cast<std::uint32_t>(spec.dataCodewords);
  const std::uint32_t s = static_cast<std::uint32_t>(spec.shortBlockLength);
  const std::uint32_t p = static_cast<std::uint32_t>(spec.shortBlockCount);
  const std::uint32_t q = static_cast<std::uint32_t>(spec.longBlockCount);
  const std::uint32_t n = EccLengthTable[spec.eccIndex];
  const std::uint32_t stride = q != 0 ? s + 1 : s;
  const std::uint32_t blocks = p + q;

  // A leading 0xFF switches the marking off and is not encoded.
  const bool marking = bytes[0] != 0xFF;
  const std::uint8_t* data = marking ? bytes : bytes + 1;

  std::memcpy(builder->dataBuffer, data, length);
  for (std::uint32_t i = length; i < d; ++i) builder->dataBuffer[i] = (i - length) % 2 == 0 ? 0xEC : 0x11;

  DrawFunctionPatterns(builder);

  const std::uint8_t* next = builder->dataBuffer;
  for (std::uint32_t b = 0; b < blocks; ++b) {
    const std::uint32_t blockLength = b < p ? s : s + 1;
    std::uint8_t* row = builder->blockBuffer + b * stride;
    std::memcpy(row, next, blockLength);
    next += blockLength;
    ComputeEcc(spec.eccIndex, blockLength, row, builder->eccBuffer + b * n);
  }

  // The marking goes only into the placed codewords, after the error correction:
  // every block then carries one error that a reader corrects.
  for (std::uint32_t j = 0; j < stride; ++j) {
    const std::uint32_t first = j == stride - 1 && q != 0 ? p : 0;
    for (std::uint32_t b = first; b < blocks; ++b) {
      std::uint8_t c = builder->blockBuffer[b * stride + j];
      if (marking && j == 0) c ^= static_cast<std::uint8_t>(MarkingText[b + 1]);
      PlaceCodeword(builder, c);
    }
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    for (std::uint32_t b = 0; b < blocks; ++b) PlaceCodeword(builder, builder->eccBuffer[b * n + k]);
  }

  ApplyBestMask(builder);
  return 1;
}
