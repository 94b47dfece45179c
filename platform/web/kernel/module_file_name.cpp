// A web page is one module: the filter, the platform and the host linked
// together. Its file is named inside the filter's folder on Emscripten's file
// system (kept in the browser's storage by the page), so that the settings
// file, the temporary JPEG and the lock land there.
#include <cstring>

#include "portable_calls.h"
#include "win32_module.h"

const char kDirectorySeparator = '/';

namespace {

constexpr char kModuleFile[] = "/brelvo/brelvo.wasm";
// Any address stands for the one module; its handle is this marker.
const char moduleMarker = 0;

}  // namespace

HMODULE ModuleOfAddress(const void* address) {
  if (address == nullptr) return nullptr;
  return reinterpret_cast<HMODULE>(const_cast<char*>(&moduleMarker));
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (module != ModuleOfAddress(&moduleMarker) || size == 0) return 0;
  const std::size_t length = sizeof kModuleFile - 1;
  if (length >= size) {
    // Cut like the original: size - 1 characters and the zero.
    std::memcpy(buffer, kModuleFile, size - 1);
    buffer[size - 1] = '\0';
    return size;
  }
  std::memcpy(buffer, kModuleFile, length + 1);
  return static_cast<DWORD>(length);
}

DWORD ModuleFileName(HMODULE module, char* buffer, DWORD size) {
  const DWORD length = GetModuleFileNameA(module, buffer, size);
  return length < size ? length : 0;
}
