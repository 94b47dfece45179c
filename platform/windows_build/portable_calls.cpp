// Our own helpers on Windows: the C runtime and KERNEL32 have each of them.
// Every path is UTF-8 and goes to the wide-character calls.
#include "portable_calls.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "lock_wait.h"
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

// Made new, never written through what holds the name: that goes first, and a
// file that appears in its place meanwhile is refused.
HFILE CreateFileForWriting(LPCSTR path) {
  const WidePath wide(path);
  if (wide.text == nullptr) return HFILE_ERROR;
  (void)DeleteFileW(wide.text);
  const HANDLE file = CreateFileW(wide.text, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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

// The mode's access hints ("S" sequential, "T" short-lived, "R" random) go to
// the system as file flags; the rest of the mode goes to the runtime. A stream
// for writing is a new file: what held the name goes first, and a file or link
// that appears there meanwhile is refused rather than written through. A
// stream for reading opens only a plain disk file, never a link, a directory
// or a pipe.
std::FILE* OpenFileStream(LPCSTR path, LPCSTR mode) {
  const WidePath wide(path);
  if (wide.text == nullptr || mode == nullptr) return nullptr;
  char plain[16];
  std::size_t length = 0;
  DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  for (const char* letter = mode; *letter != '\0'; ++letter) {
    if (*letter == 'S') {
      flags |= FILE_FLAG_SEQUENTIAL_SCAN;
    } else if (*letter == 'T') {
      attributes = FILE_ATTRIBUTE_TEMPORARY;
    } else if (*letter == 'R') {
      flags |= FILE_FLAG_RANDOM_ACCESS;
    } else {
      if (length + 1 >= sizeof plain) return nullptr;
      plain[length++] = *letter;
    }
  }
  plain[length] = '\0';
  const bool update = std::strchr(plain, '+') != nullptr;
  const bool writing = plain[0] == 'w';
  if (!writing && plain[0] != 'r') return nullptr;
  DWORD access = writing ? GENERIC_WRITE : GENERIC_READ;
  int runtimeAccess = writing ? _O_WRONLY : _O_RDONLY;
  if (update) {
    access = GENERIC_READ | GENERIC_WRITE;
    runtimeAccess = _O_RDWR;
  }
  if (writing) (void)DeleteFileW(wide.text);
  const HANDLE file = CreateFileW(wide.text, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  writing ? CREATE_NEW : OPEN_EXISTING, flags | (writing ? attributes : 0), nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK || GetFileInformationByHandle(file, &information) == FALSE ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    CloseHandle(file);
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file),
                                         runtimeAccess | (std::strchr(plain, 'b') != nullptr ? _O_BINARY : _O_TEXT));
  if (descriptor == -1) {
    CloseHandle(file);
    return nullptr;
  }
  // From here the descriptor owns the handle.
  std::FILE* stream = _fdopen(descriptor, plain);
  if (stream == nullptr) _close(descriptor);
  return stream;
}

long FileStreamLength(std::FILE* stream) {
  if (stream == nullptr) return -1;
  return _filelength(_fileno(stream));
}

int IdentifyFileStream(std::FILE* stream, FileStreamIdentity* identity) {
  if (stream == nullptr || identity == nullptr) return 0;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  BY_HANDLE_FILE_INFORMATION information{};
  if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &information) == FALSE) return 0;
  identity->volume = information.dwVolumeSerialNumber;
  identity->index = (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return 1;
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

void PauseThread(DWORD milliseconds) { Sleep(milliseconds); }

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A link in the lock file's place is opened itself, never followed.
HANDLE OpenLockFile(const wchar_t* path, DWORD access, DWORD disposition) {
  return CreateFileW(path, access, kShareAll, nullptr, disposition,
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

// The lock is waited for with the thread's messages dispatched (lock_wait.cpp). The file is
// shared for reading, writing and deletion, so that only the lock keeps two
// runs apart, never the file's own sharing mode; it takes the folder's
// permissions, so everyone who may write the folder may open it, and one who
// may only read it still locks with a handle for reading.
FileLock AcquireFileLock(LPCSTR path, FileLockProblem* problem) {
  FileLockProblem unused{};
  if (problem == nullptr) problem = &unused;
  problem->folderWritable = TRUE;
  problem->reason[0] = '\0';
  problem->cancelled = FALSE;
  if (path == nullptr || path[0] == '\0') return Refuse(problem, "the lock file has no name");
  const WidePath wide(path);
  if (wide.text == nullptr) return Refuse(problem, "the lock file's name is not UTF-8");
  HANDLE file = OpenLockFile(wide.text, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  DWORD error = GetLastError();
  if (file == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED) {
    file = OpenLockFile(wide.text, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) error = GetLastError();
  }
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD attributes = GetFileAttributesW(wide.text);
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
  // The folder, for the words of the wait window: the name is not needed again.
  wchar_t* cut = std::wcsrchr(wide.text, L'\\');
  if (cut != nullptr) cut[1] = L'\0';
  const LockWaitEnd end = WaitForFileLock(file, wide.text, &error);
  if (end != LockWaitEnd::locked) {
    CloseHandle(file);
    if (end == LockWaitEnd::cancelled) {
      problem->cancelled = TRUE;
      return kNoFileLock;
    }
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

namespace {

// UTF-16 of UTF-8 text on the heap; null when it is not UTF-8.
wchar_t* WideText(LPCSTR text) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, text != nullptr ? text : "", -1, nullptr, 0);
  if (units <= 0) return nullptr;
  auto* wide = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(units) * sizeof(wchar_t)));
  if (wide != nullptr) MultiByteToWideChar(CP_UTF8, 0, text != nullptr ? text : "", -1, wide, units);
  return wide;
}

}  // namespace

int MessageBoxUtf8(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  wchar_t* wideText = WideText(text);
  wchar_t* wideCaption = WideText(caption);
  const int answer = MessageBoxW(owner, wideText != nullptr ? wideText : L"", wideCaption != nullptr ? wideCaption : L"",
                                 type);
  if (wideText != nullptr) HeapFree(GetProcessHeap(), 0, wideText);
  if (wideCaption != nullptr) HeapFree(GetProcessHeap(), 0, wideCaption);
  return answer;
}

void ShowRunEndMessage(HWND owner, LPCSTR text, LPCSTR caption) { MessageBoxUtf8(owner, text, caption, MB_ICONERROR); }
