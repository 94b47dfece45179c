#include "host/files/filter_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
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
    const std::string number = "uid " + std::to_string(status.st_uid);
    return "it belongs to " + (owner != nullptr ? std::string(owner->pw_name) + " (" + number + ")" : number) +
           ", not to the user who runs brelvo or root, so it is not loaded";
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

// Whether no one but the user and root may change the folder's names.
bool Shielded(int folderDescriptor) {
  struct stat folder{};
  return fstat(folderDescriptor, &folder) == 0 && (folder.st_uid == getuid() || folder.st_uid == 0) &&
         (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens the folder of the library at path by its resolved name, which goes to
// folder, and sets name to the library's name in it. A link in the library's
// place is followed only where no one else could swap it; elsewhere it is
// refused. Returns the folder's descriptor, or -1 with a message.
int OpenLibraryFolder(const std::string& path, std::string& name, std::string& folder, std::string& error) {
  std::string at = path;
  for (int hop = 0; hop < 8; ++hop) {
    const std::size_t slash = at.find_last_of('/');
    const std::string above = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
    name = slash == std::string::npos ? at : at.substr(slash + 1);
    char* resolved = realpath(above.c_str(), nullptr);
    if (resolved == nullptr) {
      error = CannotLoad(path, std::strerror(errno));
      return -1;
    }
    folder = resolved;
    std::free(resolved);
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
      error = CannotLoad(path, std::strerror(errno));
      return -1;
    }
    std::array<char, PATH_MAX> target{};
    const ssize_t length = readlinkat(descriptor, name.c_str(), target.data(), target.size() - 1);
    if (length < 0) return descriptor;  // not a link: what is there is checked as it is opened
    if (!Shielded(descriptor)) {
      close(descriptor);
      error = CannotLoad(path, "it is a symbolic link in a folder others may write, who could swap it; name the "
                               "library itself");
      return -1;
    }
    close(descriptor);
    const std::string link(target.data(), static_cast<std::size_t>(length));
    at = link.front() == '/' ? link : folder + "/" + link;
  }
  error = CannotLoad(path, "too many levels of symbolic links");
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
  std::string name;
  std::string folder;
  const int folderDescriptor = OpenLibraryFolder(path, name, folder, error);
  if (folderDescriptor < 0) return 0;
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
  // readlink adds no terminating zero, so the string below is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  const std::string program(buffer.data(), static_cast<std::size_t>(length));
  const std::size_t slash = program.find_last_of('/');
  if (slash == std::string::npos) return {};
  return program.substr(0, slash);
}
