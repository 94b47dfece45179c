// Patches of a symbol that show no contrast: washed out by glare that
// saturates, or sunk in deep shadow. What is sampled there is chance, and a
// module read by chance costs the decoder twice what an erasure does.
#pragma once

#include <cstdint>
#include <vector>

#include "reader/decoding/symbol_decoding.h"
#include "reader/picture/lum_picture.h"
#include "reader/picture/pattern_fit.h"

// Marks unsure (sureness 0) every module whose neighbourhood's values,
// value side x side row by row as sampled, span far less than the step
// from dark to light that the symbol's fixed patterns (fixed, as
// FixedModules gives) show; the patch so found is grown by the modules
// beside it that are as flat close up. Returns how many were marked.
int MarkBlindModules(const std::vector<double>& value, const std::vector<std::int8_t>& fixed, int side,
                     SampledModules& modules);

// 1 when glare washes out the alignment pattern fitted at local (its centre,
// and one module right and down): some of its dark modules as bright as
// saturated paper. What a fit found there is a likeness in the patch's rim,
// and the pattern is better placed by its neighbours.
int AlignmentWashedOut(const LumPicture& picture, const Affine& local);
