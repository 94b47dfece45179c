// The function patterns of a symbol.
#pragma once

#include <cstdint>

#include "qr/symbol_builder.h"

// Fills the matrix with free modules and draws finder, separator, timing,
// alignment and version patterns and the reserved format areas.
void DrawFunctionPatterns(SymbolBuilder* builder);
