// Reading with zbar in binary mode. zbar joins a complete Structured Append
// set into one payload but keeps no header, so what it gives back is used two
// ways: the joined bytes of a complete set, and where each symbol it saw lies,
// for zxing-cpp to read that region on its own.
#pragma once

#include "reader/finding/library_readers.h"

// Fills findings; 0 when zbar could not be set up or found nothing.
int ReadWithZbar(const LumPicture& picture, ZbarFindings& findings);
