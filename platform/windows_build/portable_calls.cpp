// Our own helpers on Windows: the C runtime and KERNEL32 have each of them.
#include "portable_calls.h"

#include <io.h>

#include <cstdio>
#include <ctime>

const char kDirectorySeparator = '\\';

// The runtime knows the access hints itself ("S" sequential, "T" short-lived,
// "R" random): they go to the system as file flags.
// A stream for writing is a new file: what held the name goes first.
std::FILE* OpenFileStream(LPCSTR path, LPCSTR mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  if (mode[0] == 'w') (void)DeleteFileA(path);
  return std::fopen(path, mode);
}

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

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A link in the lock file's place is opened itself, never followed.
HANDLE OpenLockFile(LPCSTR path, DWORD access, DWORD disposition) {
  return CreateFileA(path, access, kShareAll, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

FileLock Refuse(FileLockProblem* problem, const char* words) {
  std::snprintf(problem->reason, sizeof problem->reason, "%s", words);
  return kNoFileLock;
}

FileLock RefuseForError(FileLockProblem* problem, DWORD error) {
  if (error == ERROR_ACCESS_DENIED) return Refuse(problem, "access is denied");
  if (error == ERROR_SHARING_VIOLATION) return Refuse(problem, "another program holds it open");
  if (error == ERROR_LOCK_VIOLATION) return Refuse(problem, "its lock cannot be taken");
  char words[48];
  std::snprintf(words, sizeof words, "system error %lu", static_cast<unsigned long>(error));
  return Refuse(problem, words);
}

}  // namespace

// LockFileEx waits for as long as another process holds the lock. The file is
// shared for reading, writing and deletion, so that only the lock keeps two
// runs apart, never the file's own sharing mode; it takes the folder's
// permissions, so everyone who may write the folder may open it, and one who
// may only read it still locks with a handle for reading.
FileLock AcquireFileLock(LPCSTR path, FileLockProblem* problem) {
  FileLockProblem unused{};
  if (problem == nullptr) problem = &unused;
  problem->folderWritable = TRUE;
  problem->reason[0] = '\0';
  if (path == nullptr || path[0] == '\0') return Refuse(problem, "the lock file has no name");
  HANDLE file = OpenLockFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  DWORD error = GetLastError();
  if (file == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED) {
    file = OpenLockFile(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) error = GetLastError();
  }
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      // Missing and not ours to make: nothing can be written in the folder.
      if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) problem->folderWritable = FALSE;
      return RefuseForError(problem, error);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Refuse(problem, "it is a directory, not a lock file");
    return RefuseForError(problem, error);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK || GetFileInformationByHandle(file, &information) == FALSE ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    CloseHandle(file);
    return Refuse(problem, "it is a link or a device, not a lock file");
  }
  OVERLAPPED whole{};
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) == FALSE) {
    error = GetLastError();
    CloseHandle(file);
    return RefuseForError(problem, error);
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
