/*
 * Maps an address to its loaded module and a module to its file path, both through dladdr; the
 * handle is the module's load base, itself an address dladdr can look up.
 */
#include <dlfcn.h>

#include <cstring>

#include "platform/win32_module.h"

HMODULE ModuleOfAddress(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  Dl_info info{};
  if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fname == nullptr) return 0;
  if (size == 0) return 0;
  const std::size_t length = std::strlen(info.dli_fname);
  // Equality counts as too long because the zero needs a byte: a 10-character path with size 10 is
  // cut to 9 characters and returns 10.
  if (length >= size) {
    // Cut like the original: size - 1 characters and the zero.
    std::memcpy(buffer, info.dli_fname, size - 1);
    buffer[size - 1] = '\0';
    return size;
  }
  std::memcpy(buffer, info.dli_fname, length + 1);
  return static_cast<DWORD>(length);
}
