// One look at a symbol: its modules as one picture, or one frame, showed
// them after that look's own grid fit, and what the look read alone. Looks
// of the same symbol are combined module by module before deciding.
#pragma once

#include <cstdint>
#include <vector>

#include "reader/decoding/symbol_decoding.h"
#include "reader/picture/picture_warp.h"

// Below this share of its fixed patterns sampled right a look is no
// symbol's grid: texture, or a grid laid across two symbols.
constexpr double kLeastLookAgreement = 0.8;

struct SymbolLook {
  int picture = 0;          // index into the pictures or frames given
  Quad where;               // the corners as fitted
  SampledModules modules;   // version 0 when no grid could be laid
  double fixedAgreement = 0;  // share of the fixed patterns' modules sampled as they are
  // The look's own reading, with or without margin: a combined reading must agree with it.
  bool read = false;
  int position = -1, total = -1, parity = -1;
  std::vector<std::uint8_t> bytes;
};
