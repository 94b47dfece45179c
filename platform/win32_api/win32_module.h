// Modules: the loaded libraries and their file names.
#pragma once

#include "win32_types.h"

// Copies the full file name of the module into buffer, cut to size - 1
// characters and always terminated when size is nonzero. Returns the number of
// characters copied without the zero; a name that had to be cut returns size.
// Returns 0 for an unknown module. A library opened under a relative name is
// completed with the current working directory: ask while that is still the
// directory it was opened from, as a library's load-time set-up does.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
