// Tries the eight masks and keeps the lowest penalty; on a tie the lower mask.
#include "qr/mask_selection.h"

#include "qr/mask_penalty.h"

void ApplyBestMask(SymbolBuilder* builder) {
  MaskBase base;
  MaskedLines work;
  PackMaskBase(builder, &base);
  std::uint32_t best = 0xFFFFFFFF;
  std::int32_t bestMask = 0;
  for (std::int32_t mask = 0; mask < 8; ++mask) {
    // Strictly lower only, so the first of equal scores stays.
    const std::uint32_t score = MaskPenalty(&base, mask, best, &work);
    if (score < best) {
      best = score;
      bestMask = mask;
    }
  }
  WriteMaskedSymbol(builder, bestMask);
}
