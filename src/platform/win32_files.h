// Files: the runtime's handle-based creation and writing, streams opened with
// the original's access hints, file length and removal.
#pragma once

#include <cstdio>

#include "win32_types.h"

// A file handle of the _lcreat family; HFILE_ERROR marks a failure.
using HFILE = INT;
constexpr HFILE HFILE_ERROR = -1;

// Creates the file, or truncates it when it exists, and opens it for writing.
// attribute 0 is a normal file, the only kind made here. Returns HFILE_ERROR
// when it cannot be created.
HFILE _lcreat(LPCSTR path, INT attribute);

// Writes count bytes, all of them or fails: returns count, or HFILE_ERROR
// (as UINT) when the write failed or came up short.
UINT _lwrite(HFILE file, LPCSTR buffer, UINT count);

// Closes the file. Returns 0, or HFILE_ERROR.
HFILE _lclose(HFILE file);

// Opens a stream like fopen, with the original's mode letters: "S" (sequential
// access) and "T" (short-lived file) are hints; they are taken out of the mode,
// "S" becomes read-ahead advice, and "T" on a stream opened for writing ("w")
// removes the old file first, so the stream writes a new one rather than
// truncating the old (if the open then fails, the old file is gone). "R"
// (random access) is a hint too. Returns null when the file cannot be opened,
// and for a directory.
std::FILE* OpenFileStream(LPCSTR path, LPCSTR mode);

// Length in bytes of the file behind an open stream, as it stands on disk (for
// a stream being written, flush it first). Returns -1 when it cannot be told.
long FileStreamLength(std::FILE* stream);

// Removes the file. Returns TRUE, or FALSE when it could not be removed.
BOOL DeleteFileA(LPCSTR path);
