// Pictures of many ordinary QR symbols, none of a sheet: made with qrcodegen,
// an encoder that is not ours, as a page of labels or a poster would show them.
#pragma once

#include "support/qr_readers.h"

namespace reader_test {

// count version 2-M symbols, each with its own text and no Structured Append
// header, in a square grid with a four-module quiet zone, at scale pixels
// per module.
brelvo_test::LumImage OrdinarySymbols(int count, int scale);

}  // namespace reader_test
