// Our own helpers on Windows: the C runtime and KERNEL32 have each of them.
// Every path is UTF-8 and goes to the wide-character calls.
#include "portable_calls.h"

#include <io.h>

#include <ctime>

#include "wide_path.h"

const char kDirectorySeparator = '\\';

DWORD ModuleFileName(HMODULE module, char* buffer, DWORD size) {
  // The longest name the system keeps; the loader's lock is held, so one
  // buffer off the stack serves every call.
  constexpr DWORD kLongestName = 32768;
  static wchar_t name[kLongestName];
  const DWORD length = GetModuleFileNameW(module, name, kLongestName);
  if (length == 0 || length >= kLongestName) return 0;
  return Utf8FromWide(name, length, buffer, size);
}

HFILE CreateFileForWriting(LPCSTR path) {
  const WidePath wide(path);
  if (wide.text == nullptr) return HFILE_ERROR;
  const HANDLE file = CreateFileW(wide.text, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HFILE_ERROR;
  // An HFILE of the _lcreat family is the system's file handle.
  return static_cast<HFILE>(reinterpret_cast<INT_PTR>(file));
}

BOOL RemoveFileAt(LPCSTR path) {
  const WidePath wide(path);
  return wide.text != nullptr ? DeleteFileW(wide.text) : FALSE;
}

BOOL MoveFileOver(LPCSTR existing, LPCSTR replacement) {
  const WidePath from(existing);
  const WidePath to(replacement);
  if (from.text == nullptr || to.text == nullptr) return FALSE;
  return MoveFileExW(from.text, to.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// The runtime knows the access hints itself ("S" sequential, "T" short-lived,
// "R" random): they go to the system as file flags.
std::FILE* OpenFileStream(LPCSTR path, LPCSTR mode) {
  const WidePath wide(path);
  if (wide.text == nullptr || mode == nullptr) return nullptr;
  wchar_t wideMode[16];
  std::size_t length = 0;
  for (; mode[length] != '\0'; ++length) {
    if (length + 1 >= sizeof wideMode / sizeof wideMode[0]) return nullptr;
    wideMode[length] = static_cast<unsigned char>(mode[length]);
  }
  wideMode[length] = L'\0';
  return _wfopen(wide.text, wideMode);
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

// LockFileEx waits for as long as another process holds the lock. The file is
// shared for reading, writing and deletion, so that only the lock keeps two
// runs apart, never the file's own sharing mode.
FileLock AcquireFileLock(LPCSTR path) {
  const WidePath wide(path);
  if (wide.text == nullptr) return kNoFileLock;
  const HANDLE file = CreateFileW(wide.text, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
