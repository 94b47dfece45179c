// A UTF-8 path as the wide-character calls take it.
#pragma once

#include "win32.h"

// The path in UTF-16, on the heap; text is null when the path is null, not
// UTF-8, or the heap says no. A path too long for the plain form (MAX_PATH and
// more) gets the prefix that lifts that limit, so the calls take up to 32767
// characters.
struct WidePath {
  wchar_t* text = nullptr;

  explicit WidePath(const char* path);
  ~WidePath();
  WidePath(const WidePath&) = delete;
  WidePath& operator=(const WidePath&) = delete;
};

// The UTF-16 text as UTF-8 into buffer (size bytes, the zero included).
// Returns the length, or 0 when it does not fit whole.
DWORD Utf8FromWide(const wchar_t* text, DWORD length, char* buffer, DWORD size);
