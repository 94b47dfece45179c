#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "automation_names.h"
#include "portable_calls.h"
#include "win32_module.h"

const char kDirectorySeparator = '/';

HMODULE ModuleOfAddress(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  Dl_info info{};
  if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fname == nullptr) return 0;
  if (size == 0) return 0;
  // The loader keeps the name a library was opened under, which may be
  // relative; the full name is the one that still holds after a change of the
  // working directory.
  // A library the host loaded through a descriptor of the file it checked is
  // named as the host knows it, beside the folder it keeps its files in.
  const std::string known = AutomationModuleName(info.dli_fname);
  std::string name = known.empty() ? std::string(info.dli_fname) : known;
  if (name.empty()) return 0;
  if (name.front() != '/') {
    while (name.rfind("./", 0) == 0) name.erase(0, 2);
    char directory[PATH_MAX];
    if (getcwd(directory, sizeof directory) == nullptr) return 0;
    name = std::string(directory) + "/" + name;
  }
  const std::size_t length = name.size();
  if (length >= size) {
    // Cut like the original: size - 1 characters and the zero.
    std::memcpy(buffer, name.data(), size - 1);
    buffer[size - 1] = '\0';
    return size;
  }
  std::memcpy(buffer, name.c_str(), length + 1);
  return static_cast<DWORD>(length);
}

DWORD ModuleFileName(HMODULE module, char* buffer, DWORD size) {
  const DWORD length = GetModuleFileNameA(module, buffer, size);
  return length < size ? length : 0;
}
