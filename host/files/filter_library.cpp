#include "host/files/filter_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "automation_names.h"

namespace {

std::string CannotLoad(const std::string& path, const std::string& why) {
  return "cannot load the filter library '" + path + "': " + why;
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Why the opened library (status) may not be loaded from the folder open at
// folderDescriptor, or empty: it must be the user's or root's, and writable by
// no one else unless the folder is the user's own, where a group's write bit
// of the user's umask is the user's affair.
std::string UntrustedLibrary(int folderDescriptor, const struct stat& status) {
  const uid_t user = getuid();
  if (status.st_uid != user && status.st_uid != 0) {
    const struct passwd* owner = getpwuid(status.st_uid);
    return "it belongs to " + (owner != nullptr ? std::string(owner->pw_name) + " " : std::string()) + "(uid " +
           std::to_string(status.st_uid) + "), not to the user who runs brelvo or root, so it is not loaded";
  }
  struct stat folder{};
  const bool ownFolder = fstat(folderDescriptor, &folder) == 0 && folder.st_uid == user;
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !ownFolder) {
    return std::string("it can be written by ") + ((status.st_mode & S_IWOTH) != 0 ? "other users" : "its group") +
           " (mode " + ModeText(status.st_mode) + ") in a folder that is not yours, so it is not loaded: make it " +
           "yours alone with chmod go-w";
  }
  return {};
}

// Opens name in the folder once, without following a link and without waiting
// on a FIFO, and checks what was opened. Returns the descriptor, or -1 with a
// message.
int OpenCheckedLibrary(int folderDescriptor, const char* name, const std::string& shownPath, std::string& error) {
  const int descriptor = openat(folderDescriptor, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    error = CannotLoad(shownPath, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    return -1;
  }
  struct stat status{};
  std::string why;
  if (fstat(descriptor, &status) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    why = S_ISDIR(status.st_mode) ? "it is a directory" : "it is not a regular file";
  } else {
    why = UntrustedLibrary(folderDescriptor, status);
  }
  if (why.empty()) return descriptor;
  close(descriptor);
  error = CannotLoad(shownPath, why);
  return -1;
}

}  // namespace

std::string HeldFolderName(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

int LoadFilterLibraryAt(int folderDescriptor, const char* name, const std::string& shownFolder,
                        const std::string& shownPath, FilterLibrary& library, std::string& error) {
  library = FilterLibrary{};
  const int file = OpenCheckedLibrary(folderDescriptor, name, shownPath, error);
  if (file < 0) {
    close(folderDescriptor);
    return 0;
  }
  // Loaded through the checked file's descriptor, and named for the filter
  // as a file of the held folder, where it keeps its settings file and
  // temporary JPEG.
  const std::string held = HeldFolderName(folderDescriptor);
  const std::string loadedAs = HeldFolderName(file);
  AutomationNameModule(loadedAs.c_str(), (held + "/" + name).c_str());
  void* handle = dlopen(loadedAs.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* getTitle = handle != nullptr ? dlsym(handle, "FilterGetTitle") : nullptr;
  void* proc = handle != nullptr ? dlsym(handle, "FilterProc") : nullptr;
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = CannotLoad(shownPath, reason != nullptr ? reason : "unknown error");
  } else if (getTitle == nullptr || proc == nullptr) {
    error = "'" + shownPath + "' is not an output filter: it does not export " +
            (getTitle == nullptr ? "FilterGetTitle" : "FilterProc");
    dlclose(handle);
  }
  if (getTitle == nullptr || proc == nullptr) {
    AutomationNameModule(nullptr, nullptr);
    close(file);
    close(folderDescriptor);
    return 0;
  }
  library.handle = handle;
  library.getTitle = reinterpret_cast<FilterGetTitleFunction>(getTitle);
  library.proc = reinterpret_cast<FilterProcFunction>(proc);
  library.folderDescriptor = folderDescriptor;
  library.fileDescriptor = file;
  library.heldFolder = held;
  library.shownFolder = shownFolder;
  AutomationSetShownFolder(held.c_str(), shownFolder.c_str());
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
  return LoadFilterLibraryAt(folderDescriptor, name.c_str(), folder, path, library, error);
}

void UnloadFilterLibrary(FilterLibrary& library) {
  if (library.handle != nullptr) {
    dlclose(library.handle);
    AutomationNameModule(nullptr, nullptr);
    AutomationSetShownFolder(nullptr, nullptr);
  }
  if (library.fileDescriptor >= 0) close(library.fileDescriptor);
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
