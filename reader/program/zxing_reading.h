// Reading with zxing-cpp, the reader that gives each symbol's header.
#pragma once

#include <vector>

#include "reader/finding/library_readers.h"

// Every valid QR symbol zxing-cpp finds, its corners in the picture's pixels.
std::vector<SymbolRead> ReadWithZxing(const LumPicture& picture, ZxingMode mode);
