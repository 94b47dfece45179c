#include "host/files/user_filter_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string Reason() { return std::strerror(errno); }

// Makes every missing directory of path, each readable only by its owner, as
// the per-user data folders are meant to be.
int MakeDirectories(const std::string& path, std::string& error) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string prefix = path.substr(0, at);
    if (mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error = "cannot make the folder '" + prefix + "' for the filter files: " + Reason();
    return 0;
  }
  struct stat status{};
  if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    error = "'" + path + "' is not a folder; the filter files cannot be kept there";
    return 0;
  }
  return 1;
}

int SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec ? 1 : 0;
}

int CopyWhole(int from, int to) {
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got == 0) return 1;
    if (got < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return 0;
      done += put;
    }
  }
}

// Copies shipped to target through a temporary file in the same folder,
// renamed over target once it is complete.
int CopyLibrary(const std::string& shipped, const struct stat& shippedStatus, const std::string& target,
                std::string& error) {
  const int from = open(shipped.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) {
    error = "cannot read the filter library '" + shipped + "': " + Reason();
    return 0;
  }
  std::string temporary = target + ".XXXXXX";
  const int to = mkostemp(temporary.data(), O_CLOEXEC);
  if (to < 0) {
    error = "cannot write a copy of the filter into '" + target + "': " + Reason();
    close(from);
    return 0;
  }
  const struct timespec times[2] = {shippedStatus.st_atim, shippedStatus.st_mtim};
  const int copied = CopyWhole(from, to) != 0 && fchmod(to, 0755) == 0 && futimens(to, times) == 0 &&
                     fsync(to) == 0;
  const std::string reason = Reason();
  const int closed = close(to) == 0;
  close(from);
  if (copied != 0 && closed != 0 && rename(temporary.c_str(), target.c_str()) == 0) return 1;
  error = "cannot write a copy of the filter into '" + target + "': " + (copied != 0 ? Reason() : reason);
  unlink(temporary.c_str());
  return 0;
}

}  // namespace

int UserFilterFolder(std::string& folder, std::string& error) {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (IsAbsolute(dataHome)) {
    folder = std::string(dataHome) + "/brelvo";
    return 1;
  }
  const char* home = std::getenv("HOME");
  if (!IsAbsolute(home)) {
    const struct passwd* user = getpwuid(getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (!IsAbsolute(home)) {
    error = "cannot tell where the filter files of this user go: neither XDG_DATA_HOME nor HOME is set";
    return 0;
  }
  folder = std::string(home) + "/.local/share/brelvo";
  return 1;
}

int RefreshUserFilter(const std::string& shipped, const std::string& folder, std::string& userCopy,
                      std::string& error) {
  struct stat shippedStatus{};
  if (stat(shipped.c_str(), &shippedStatus) != 0) {
    error = "cannot load the filter library '" + shipped + "': " + Reason();
    return 0;
  }
  if (MakeDirectories(folder, error) == 0) return 0;
  userCopy = folder + "/" + kFilterLibraryName;
  struct stat copyStatus{};
  if (stat(userCopy.c_str(), &copyStatus) == 0) {
    // The folder may be the shipped library's own folder.
    if (copyStatus.st_dev == shippedStatus.st_dev && copyStatus.st_ino == shippedStatus.st_ino) return 1;
    if (copyStatus.st_size == shippedStatus.st_size && SameTime(copyStatus.st_mtim, shippedStatus.st_mtim) != 0) {
      return 1;
    }
  }
  return CopyLibrary(shipped, shippedStatus, userCopy, error);
}
