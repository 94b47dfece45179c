// Our own small helpers that are not calls of the operating system: the
// filter's files by path, file streams with the original's access hints, the
// module that holds an address and its file name, the process clock, an
// exclusive lock file and forcing a file to the disk. Each platform build
// implements them its own way.
//
// Paths are in the platform's own form for file names: bytes on Linux, UTF-8
// on Windows, where every call here goes to the system's wide-character calls,
// so a folder named in any script works whatever the ANSI code page, and a
// path may be as long as the system allows.
#pragma once

#include <climits>
#include <cstdio>

#include "win32.h"

// The longest path the helpers take, in bytes with the terminating zero: what
// the system allows, PATH_MAX on Linux, and on Windows 32767 UTF-16 units, each
// at most three bytes of UTF-8.
#if defined(_WIN32)
constexpr int kLongestPathBytes = 3 * 32767 + 1;
#else
constexpr int kLongestPathBytes = PATH_MAX;
#endif

// What separates the directories in a module file name: the module's directory
// is the name up to and with the last one.
extern const char kDirectorySeparator;

// The full file name of the module, into buffer (size bytes). Returns its
// length, or 0 when the module is unknown or its name does not fit whole.
DWORD ModuleFileName(HMODULE module, char* buffer, DWORD size);

// Creates the file, or truncates it when it exists, as a normal file open for
// writing through the _lcreat family's calls. On Linux the file is readable by
// the group and the others where they may write its folder, whatever the
// umask, as the lock file is. Returns HFILE_ERROR when it cannot be created.
HFILE CreateFileForWriting(LPCSTR path);

// Removes the file. Returns TRUE, or FALSE when it could not be removed.
BOOL RemoveFileAt(LPCSTR path);

// Renames existing to replacement in one step, replacing a file of that name
// and sending the rename to the disk before it returns. Returns TRUE, or FALSE
// when it could not be renamed.
BOOL MoveFileOver(LPCSTR existing, LPCSTR replacement);

// A message box whose text and caption are UTF-8, shown right on any code
// page. Returns the button pressed, as MessageBox does.
int MessageBoxUtf8(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Tells the user how a run ended where only the filter can: a message box as
// MessageBoxUtf8 shows it on Windows, whose host says nothing of a run that
// made no sheet. On Linux nothing is shown: the brelvo program says itself why
// a run made no sheet, from what it sees of it.
void ShowRunEndMessage(HWND owner, LPCSTR text, LPCSTR caption);

// Opens a stream like fopen, with the original's mode letters: "S" (sequential
// access), "T" (short-lived file) and "R" (random access) are hints, taken out
// of the mode; "S" becomes read-ahead advice. A stream for writing ("w") is a
// new file: what held the name is removed first (if the open then fails, the
// old file is gone) and a link there is never followed. A stream for reading
// ("r") opens only a regular file, never through a link, and never waits on a
// FIFO. Returns null when the file cannot be opened, and for anything but a
// regular file.
std::FILE* OpenFileStream(LPCSTR path, LPCSTR mode);

// Length in bytes of the file behind an open stream, as it stands on disk (for
// a stream being written, flush it first). Returns -1 when it cannot be told.
long FileStreamLength(std::FILE* stream);

// Which file an open stream is, as the system tells files apart: device and
// inode on Linux, volume serial number and file index on Windows.
struct FileStreamIdentity {
  unsigned long long volume;
  unsigned long long index;
};

// Fills identity for the file behind the open stream. Returns 1, or 0 when it
// cannot be told.
int IdentifyFileStream(std::FILE* stream, FileStreamIdentity* identity);

// The module that holds the given code or data address (its load base), or
// null when the address belongs to no loaded module.
HMODULE ModuleOfAddress(const void* address);

// The process clock of the runtime: elapsed wall time since the process
// started, kProcessClockTicksPerSecond ticks per second. Not processor time.
constexpr DWORD kProcessClockTicksPerSecond = 1000;
DWORD ProcessClock();

// Lets the calling thread sleep for about the given milliseconds.
void PauseThread(DWORD milliseconds);

// An exclusive lock held through a lock file: one process at a time owns what
// the lock guards. kNoFileLock marks no lock.
using FileLock = INT_PTR;
constexpr FileLock kNoFileLock = -1;

// Why AcquireFileLock gave no lock.
struct FileLockProblem {
  // FALSE when nothing can be written in the lock file's folder at all: there
  // is then nothing beside it for the lock to guard.
  BOOL folderWritable;
  char reason[160];  // what stands in the way, in words ("it is a directory")
  // TRUE when the user cancelled the wait for another process's lock: the run
  // ends as a cancelled one, with nothing to say.
  BOOL cancelled;
};

// Opens the lock file at path and takes its exclusive lock, waiting for as
// long as another process holds it. While it waits, the calling thread's
// windows go on answering (Windows: its messages are dispatched, and a small
// window of ours says what the run waits for and offers Cancel; Linux: the
// window back end goes on handling its events). A missing lock file is made new, never
// through a link found in its place, with a mode that lets in everyone who may
// write its folder; one that is there is opened for writing, else for reading
// (a lock needs only an open file); anything but a regular file is no lock.
// Returns the lock, or kNoFileLock with problem filled in. A lock is never
// shared between the threads of one process.
FileLock AcquireFileLock(LPCSTR path, FileLockProblem* problem);

// Lets the lock go and closes its file; the file itself stays for the next
// process. kNoFileLock is ignored.
void ReleaseFileLock(FileLock lock);

// Sends what was written to the open file down to the disk, so that a rename
// that follows can never leave a name on a file whose bytes were lost. Returns
// TRUE, or FALSE when the disk did not take them.
BOOL FlushFileToDisk(HFILE file);
