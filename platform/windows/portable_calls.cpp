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
