// Each module dark or light against a threshold of its own neighbourhood,
// and how sure.
#pragma once

#include <vector>

#include "reader/decoding/symbol_decoding.h"

// Threshold: first the mean of the module's neighbourhood; then halfway
// between the neighbourhood's dark and light modules as that mean splits
// them, which stays true where the neighbourhood is mostly one colour.
// Sureness: the distance from it against half the dark-to-light step.
void ThresholdModules(const std::vector<double>& value, int side, SampledModules& modules);
