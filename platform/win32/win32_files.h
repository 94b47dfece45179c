// Files: the runtime's handle-based creation and writing, and removal.
#pragma once

#include "win32_types.h"

// A file handle of the _lcreat family; HFILE_ERROR marks a failure.
using HFILE = INT;
constexpr HFILE HFILE_ERROR = -1;

// Creates the file, or truncates it when it exists, and opens it for writing.
// attribute 0 is a normal file, the only kind made here. Returns HFILE_ERROR
// when it cannot be created.
HFILE WINAPI _lcreat(LPCSTR path, INT attribute);

// Writes count bytes, all of them or fails: returns count, or HFILE_ERROR
// (as UINT) when the write failed or came up short.
UINT WINAPI _lwrite(HFILE file, LPCSTR buffer, UINT count);

// Closes the file. Returns 0, or HFILE_ERROR.
HFILE WINAPI _lclose(HFILE file);

// Removes the file. Returns TRUE, or FALSE when it could not be removed.
BOOL WINAPI DeleteFileA(LPCSTR path);
