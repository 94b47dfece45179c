// Files: the runtime's handle-based creation and writing, and removal.
#pragma once

#include "win32_types.h"

// A file handle of the _lcreat family; HFILE_ERROR marks a failure.
using HFILE = INT;
constexpr HFILE HFILE_ERROR = -1;

// Creates the file, or replaces it when it exists, and opens it for writing
// (ours makes it new, never through a link that holds the name).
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

// Flags of MoveFileExA.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// Renames existing to replacement; with MOVEFILE_REPLACE_EXISTING a file of
// that name is replaced in one step, so a reader sees the old file or the new
// one, never a mix. Returns TRUE, or FALSE when it could not be renamed.
BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR replacement, DWORD flags);
