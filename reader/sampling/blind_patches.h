// Patches of a symbol that show no contrast: washed out by glare that
// saturates, or sunk in deep shadow. What is sampled there is chance, and a
// module read by chance costs the decoder twice what an erasure does.
#pragma once

#include <cstdint>
#include <vector>

#include "reader/decoding/symbol_decoding.h"

// Marks unsure (sureness 0) every module whose neighbourhood's values,
// value side x side row by row as sampled, span far less than the step
// from dark to light that the symbol's fixed patterns (fixed, as
// FixedModules gives) show; the patch so found is grown by the modules
// beside it that are as flat close up. Returns how many were marked.
int MarkBlindModules(const std::vector<double>& value, const std::vector<std::int8_t>& fixed, int side,
                     SampledModules& modules);
