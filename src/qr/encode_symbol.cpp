// One byte string to one finished QR symbol: data codewords, padding,
// Reed-Solomon blocks, marking and interleaving handed to placement one
// codeword at a time, then the function patterns and the best mask.
#include "qr/encode_symbol.h"

#include <cstring>

#include "qr/codeword_stream.h"
#include "qr/function_patterns.h"
#include "qr/mask_selection.h"
#include "qr/module_placement.h"

namespace {

// The version the symbol is encoded at: the smallest that holds length data
// codewords at level, or the one requested when that holds them too. Returns
// kVersionCount when the level, the request or the length is refused.
std::uint32_t ChooseVersion(std::int32_t versionRequest, std::uint32_t length, ErrorLevel level) {
  // The level indexes every table; one outside them would read past their ends.
  if (static_cast<std::uint32_t>(level) >= kLevelCount) return kVersionCount;
  const std::uint32_t smallest = SmallestVersion(static_cast<std::uint32_t>(level), length);
  if (smallest == kVersionCount || versionRequest == 0) return smallest;
  // Likewise a request beyond version 40, or a negative one, is refused.
  const std::uint32_t requested = static_cast<std::uint32_t>(versionRequest);
  return requested < smallest || requested >= kVersionCount ? kVersionCount : requested;
}

// The symbol's geometry, and the placement cursor on the bottom-right module.
void StartSymbol(SymbolBuilder* builder, std::uint32_t version, ErrorLevel level, const SymbolSpec& spec) {
  builder->version = static_cast<std::int32_t>(version);
  builder->level = level;
  builder->side = 4 * builder->version + 21;
  builder->moduleCount = builder->side * builder->side;
  builder->eccIndex = spec.eccIndex;
  builder->cursorColumn = builder->side - 1;
  builder->cursorRow = builder->side - 1;
  builder->rowStep = -1;
  builder->cursorPosition = builder->matrix.modules + builder->moduleCount - 1;
}

// The data codewords: the bytes, then the pad codewords 0xEC, 0x11, ... up to
// the symbol's capacity.
void FillDataCodewords(SymbolBuilder* builder, const std::uint8_t* data, std::uint32_t length, const SymbolSpec& spec) {
  const std::uint32_t capacity = static_cast<std::uint32_t>(spec.dataCodewords);
  std::memcpy(builder->dataBuffer, data, length);
  for (std::uint32_t i = length; i < capacity; ++i) builder->dataBuffer[i] = (i - length) % 2 == 0 ? 0xEC : 0x11;
}

// How the data codewords split into blocks: shortCount blocks of shortLength,
// then longCount of one more, each followed by eccLength error correction
// codewords. Rows of the block buffer are stride codewords apart.
struct BlockLayout {
  std::uint32_t shortLength;
  std::uint32_t shortCount;
  std::uint32_t longCount;
  std::uint32_t eccLength;
  std::uint32_t stride;
  std::uint32_t blocks;
};

BlockLayout LayOutBlocks(const SymbolSpec& spec) {
  BlockLayout layout{};
  layout.shortLength = static_cast<std::uint32_t>(spec.shortBlockLength);
  layout.shortCount = static_cast<std::uint32_t>(spec.shortBlockCount);
  layout.longCount = static_cast<std::uint32_t>(spec.longBlockCount);
  layout.eccLength = EccLengthTable[spec.eccIndex];
  layout.stride = layout.longCount != 0 ? layout.shortLength + 1 : layout.shortLength;
  layout.blocks = layout.shortCount + layout.longCount;
  return layout;
}

// Copies each block of data codewords to its row and computes its error
// correction codewords.
void ComputeBlocks(SymbolBuilder* builder, const BlockLayout& layout) {
  const std::uint8_t* next = builder->dataBuffer;
  for (std::uint32_t b = 0; b < layout.blocks; ++b) {
    const std::uint32_t blockLength = b < layout.shortCount ? layout.shortLength : layout.shortLength + 1;
    std::uint8_t* row = builder->blockBuffer + b * layout.stride;
    std::memcpy(row, next, blockLength);
    next += blockLength;
    ComputeEcc(builder->eccIndex, blockLength, row, builder->eccBuffer + b * layout.eccLength);
  }
}

// Places the codewords interleaved: the j-th data codeword of every block in
// turn (the short blocks have none at the last j), then the error correction
// codewords likewise.
void PlaceInterleavedCodewords(SymbolBuilder* builder, const BlockLayout& layout, bool marking) {
  for (std::uint32_t j = 0; j < layout.stride; ++j) {
    const std::uint32_t first = j == layout.stride - 1 && layout.longCount != 0 ? layout.shortCount : 0;
    for (std::uint32_t b = first; b < layout.blocks; ++b) {
      std::uint8_t c = builder->blockBuffer[b * layout.stride + j];
      // The marking goes only into the placed codewords, after the error
      // correction: every block then carries one error that a reader corrects.
      if (marking && j == 0) c ^= static_cast<std::uint8_t>(MarkingText[b + 1]);
      PlaceCodeword(builder, c);
    }
  }
  for (std::uint32_t k = 0; k < layout.eccLength; ++k) {
    for (std::uint32_t b = 0; b < layout.blocks; ++b) {
      PlaceCodeword(builder, builder->eccBuffer[b * layout.eccLength + k]);
    }
  }
}

}  // namespace

std::int32_t EncodeSymbol(SymbolBuilder* builder, std::int32_t versionRequest, std::uint32_t length,
                          ErrorLevel level, const std::uint8_t* bytes) {
  const std::uint32_t version = ChooseVersion(versionRequest, length, level);
  if (version == kVersionCount) return 0;
  const SymbolSpec& spec = SymbolSpecTable[version * kLevelCount + static_cast<std::uint32_t>(level)];
  StartSymbol(builder, version, level, spec);

  // A leading 0xFF switches the marking off and is not encoded.
  const bool marking = bytes[0] != 0xFF;
  FillDataCodewords(builder, marking ? bytes : bytes + 1, length, spec);

  DrawFunctionPatterns(builder);
  const BlockLayout layout = LayOutBlocks(spec);
  ComputeBlocks(builder, layout);
  PlaceInterleavedCodewords(builder, layout, marking);
  ApplyBestMask(builder);
  return 1;
}
