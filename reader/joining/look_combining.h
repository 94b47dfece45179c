// Several looks at one symbol (photos, or frames of a video) read together:
// what each look measured is combined module by module before any module is
// decided, and the combined symbol decoded. A combined reading counts under
// the rule a single one does: margin left in every block. It never stands
// against a look's own reading: looks that are not one symbol, or whose
// combination reads other bytes than one of them read alone, give nothing.
#pragma once

#include <vector>

#include "reader/decoding/symbol_decoding.h"
#include "reader/decoding/symbol_look.h"
#include "reader/decoding/symbol_read.h"

// 1 when a and b are looks at one symbol as far as the modules both saw
// surely tell: the same version, and their data modules alike but for a few.
int LooksAlike(const SampledModules& a, const SampledModules& b);

// Each module dark or light by the looks' votes, each weighted by how sure
// that look was of it (a module sampled blind in one look is decided by the
// others); how sure the sum is, is the combined module's sureness. Returns 0,
// combined empty, when the looks are fewer than two or not all alike.
int CombineLooks(const std::vector<const SampledModules*>& looks, SampledModules& combined);

// Combines and decodes looks. Returns 1 with symbol filled (reader own,
// backing ownMargin, pass combinedLooks, where and picture from the first
// look) only when the combination reads with margin in every block and
// agrees, header and bytes, with every look that read alone.
int ReadCombinedLooks(const std::vector<const SymbolLook*>& looks, const DecodingHints& hints, SymbolRead& symbol);

// Sorts looks from several pictures into symbols (at most one look of a
// picture per symbol: its truest) and reads each symbol seen in two or
// more pictures together. Returns the combined readings.
std::vector<SymbolRead> ReadLooksTogether(const std::vector<SymbolLook>& looks, const DecodingHints& hints);
