// Mask selection and format information.
#pragma once

#include "qr/symbol_builder.h"

// Tries masks 0 to 7, keeps the lowest penalty (the lower mask on a tie) and
// leaves the finished symbol, format information included, in the matrix.
void ApplyBestMask(SymbolBuilder* builder);
