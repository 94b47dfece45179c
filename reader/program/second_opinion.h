// zxing-cpp and zbar, the libraries brelvo-read asks for a second opinion.
#pragma once

#include "reader/finding/library_readers.h"
#include "reader/program/zbar_reading.h"
#include "reader/program/zxing_reading.h"

inline LibraryReaders ZxingAndZbar() { return LibraryReaders{ReadWithZxing, ReadWithZbar}; }
