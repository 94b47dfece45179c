#include "host/files/filter_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string CannotLoad(const std::string& path, const std::string& why) {
  return "cannot load the filter library '" + path + "': " + why;
}

// Whether name in the folder is a regular file, opened without following a
// link and without waiting on a FIFO. Returns 1, or 0 with a message.
int CheckRegularFile(int folderDescriptor, const char* name, const std::string& shownPath, std::string& error) {
  const int descriptor = openat(folderDescriptor, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    error = CannotLoad(shownPath, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    return 0;
  }
  struct stat status{};
  const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  close(descriptor);
  if (!regular) {
    error = CannotLoad(shownPath, S_ISDIR(status.st_mode) ? "it is a directory" : "it is not a regular file");
    return 0;
  }
  return 1;
}

}  // namespace

std::string HeldFolderName(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

int LoadFilterLibraryAt(int folderDescriptor, const char* name, const std::string& shownPath, FilterLibrary& library,
                        std::string& error) {
  library = FilterLibrary{};
  if (CheckRegularFile(folderDescriptor, name, shownPath, error) == 0) {
    close(folderDescriptor);
    return 0;
  }
  // Loaded under the held folder's name, which the filter also takes for the
  // folder of its settings file and temporary JPEG.
  const std::string held = HeldFolderName(folderDescriptor);
  void* handle = dlopen((held + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = CannotLoad(shownPath, reason != nullptr ? reason : "unknown error");
    close(folderDescriptor);
    return 0;
  }
  void* getTitle = dlsym(handle, "FilterGetTitle");
  void* proc = dlsym(handle, "FilterProc");
  if (getTitle == nullptr || proc == nullptr) {
    error = "'" + shownPath + "' is not an output filter: it does not export " +
            (getTitle == nullptr ? "FilterGetTitle" : "FilterProc");
    dlclose(handle);
    close(folderDescriptor);
    return 0;
  }
  library.handle = handle;
  library.getTitle = reinterpret_cast<FilterGetTitleFunction>(getTitle);
  library.proc = reinterpret_cast<FilterProcFunction>(proc);
  library.folderDescriptor = folderDescriptor;
  library.heldFolder = held;
  return 1;
}

int LoadFilterLibrary(const std::string& path, FilterLibrary& library, std::string& error) {
  library = FilterLibrary{};
  char* fullName = realpath(path.c_str(), nullptr);
  if (fullName == nullptr) {
    error = CannotLoad(path, std::strerror(errno));
    return 0;
  }
  const std::string full = fullName;
  std::free(fullName);
  const std::size_t slash = full.find_last_of('/');
  const std::string folder = slash == 0 ? "/" : full.substr(0, slash);
  const std::string name = full.substr(slash + 1);
  const int folderDescriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor < 0) {
    error = CannotLoad(path, std::strerror(errno));
    return 0;
  }
  return LoadFilterLibraryAt(folderDescriptor, name.c_str(), path, library, error);
}

void UnloadFilterLibrary(FilterLibrary& library) {
  if (library.handle != nullptr) dlclose(library.handle);
  if (library.folderDescriptor >= 0) close(library.folderDescriptor);
  library = FilterLibrary{};
}

std::string ProgramDirectory() {
  std::array<char, 4096> buffer{};
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  const std::string program(buffer.data(), static_cast<std::size_t>(length));
  const std::size_t slash = program.find_last_of('/');
  if (slash == std::string::npos) return {};
  return program.substr(0, slash);
}
