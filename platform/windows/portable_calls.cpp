// Our own helpers on Windows: the C runtime and KERNEL32 have each of them.
#include "portable_calls.h"

#include <io.h>

#include <ctime>

const char kDirectorySeparator = '\\';

// The runtime knows the access hints itself ("S" sequential, "T" short-lived,
// "R" random): they go to the system as file flags.
std::FILE* OpenFileStream(LPCSTR path, LPCSTR mode) { return std::fopen(path, mode); }

long FileStreamLength(std::FILE* stream) {
  if (stream == nullptr) return -1;
  return _filelength(_fileno(stream));
}

HMODULE ModuleOfAddress(const void* address) {
  HMODULE module = nullptr;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(address), &module) == FALSE) {
    return nullptr;
  }
  return module;
}

// The runtime's clock() counts wall time since the process started, in
// milliseconds.
static_assert(CLOCKS_PER_SEC == kProcessClockTicksPerSecond);
DWORD ProcessClock() { return static_cast<DWORD>(std::clock()); }

// LockFileEx waits for as long as another process holds the lock. The file is
// shared for reading, writing and deletion, so that only the lock keeps two
// runs apart, never the file's own sharing mode.
FileLock AcquireFileLock(LPCSTR path) {
  const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNoFileLock;
  OVERLAPPED whole{};
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) == FALSE) {
    CloseHandle(file);
    return kNoFileLock;
  }
  return reinterpret_cast<FileLock>(file);
}

void ReleaseFileLock(FileLock lock) {
  if (lock == kNoFileLock) return;
  const HANDLE file = reinterpret_cast<HANDLE>(lock);
  OVERLAPPED whole{};
  UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(file);
}

// An HFILE of the _lcreat family is the system's file handle.
BOOL FlushFileToDisk(HFILE file) {
  return FlushFileBuffers(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)));
}
