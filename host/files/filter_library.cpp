/*
 * Loads a filter library under its full path and hands out its two exports as typed pointers. The
 * FilterLibrary is filled only after both lookups succeed, so its handle is either null or holds
 * one dlopen reference, which UnloadFilterLibrary gives back. The function pointers lead into the
 * library and must not be called after that.
 */
#include "host/files/filter_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

int LoadFilterLibrary(const std::string& path, FilterLibrary& library, std::string& error) {
  library = FilterLibrary{};
  // The filter places its settings file beside the file it was loaded from, so
  // load it under its full name; that also keeps dlopen from searching the
  // library path for a bare name.
  char* fullName = realpath(path.c_str(), nullptr);
  if (fullName == nullptr) {
    error = "cannot load the filter library '" + path + "': " + std::strerror(errno);
    return 0;
  }
  // RTLD_NOW resolves the library's functions here, so a missing one fails the load and not a
  // later call.
  void* handle = dlopen(fullName, RTLD_NOW | RTLD_LOCAL);
  std::free(fullName);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = "cannot load the filter library '" + path + "': " + (reason != nullptr ? reason : "unknown error");
    return 0;
  }
  void* getTitle = dlsym(handle, "FilterGetTitle");
  void* proc = dlsym(handle, "FilterProc");
  if (getTitle == nullptr || proc == nullptr) {
    error = "'" + path + "' is not an output filter: it does not export " +
            (getTitle == nullptr ? "FilterGetTitle" : "FilterProc");
    dlclose(handle);
    return 0;
  }
  library.handle = handle;
  library.getTitle = reinterpret_cast<FilterGetTitleFunction>(getTitle);
  library.proc = reinterpret_cast<FilterProcFunction>(proc);
  return 1;
}

void UnloadFilterLibrary(FilterLibrary& library) {
  if (library.handle != nullptr) dlclose(library.handle);
  // With the record cleared, a second unload does nothing.
  library = FilterLibrary{};
}

std::string ProgramDirectory() {
  std::array<char, 4096> buffer{};
  // readlink adds no terminating zero, so the string below is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  const std::string program(buffer.data(), static_cast<std::size_t>(length));
  const std::size_t slash = program.find_last_of('/');
  if (slash == std::string::npos) return {};
  return program.substr(0, slash);
}
