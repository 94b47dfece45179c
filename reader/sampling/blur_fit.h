// Blur undone: by fixed shares of sharpening, by weights fitted to the
// symbol's fixed patterns, and by the neighbours' spill taken out as read.
#pragma once

#include <cstdint>
#include <vector>

#include "reader/decoding/symbol_decoding.h"

// Modules (each way) of the neighbours whose spill the blur fit takes back.
constexpr int kBlurReach = 2;

// Blur spills each module into its four neighbours; taking back a share of
// their mean undoes some of it.
void SharpenModules(double share, int side, std::vector<double>& value);

// Undoes the blur as the symbol's own fixed patterns show it: the weights
// of a module and of its neighbours out to two modules, each ring of like
// neighbours sharing one, that best turn the sampled values of the finders,
// separators, timing and alignment patterns back into their known dark and
// light. A blur of half a module or more leaves an isolated module only a
// little way from its neighbours' colour, and how far differs with the
// picture and the module's size in it. ringed holds the values with a
// border of kBlurReach modules of quiet zone around. Returns 0, value
// untouched, when the patterns allow no fit or the fit explains them too
// little for the grid to be right.
int UndoFittedBlur(const std::vector<std::int8_t>& fixed, int side, const std::vector<double>& ringed,
                   std::vector<double>& value);

// Takes out of each module's value what its neighbours, as read so far,
// spill into it, and thresholds again, kSpillRounds times. How much each
// ring spills is fitted once over the whole symbol, the fixed patterns as
// known and the data as first read. Unlike undoing the blur by weights this
// leaves the noise as it is, and a module read wrong misleads only its
// neighbours' spill, which the next round mends as the module comes right.
// Leaves modules as they are when there is no fit.
void CancelSpill(const std::vector<std::int8_t>& fixed, int side, const std::vector<double>& ringed,
                 std::vector<double>& value, SampledModules& modules);
