#include "host/files/user_filter_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/files/filter_library.h"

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

// The user's name for a message: "alice (uid 1001)", or "uid 1001" without
// an account.
std::string UserName(uid_t uid) {
  const struct passwd* user = getpwuid(uid);
  const std::string number = "uid " + std::to_string(uid);
  return user != nullptr ? std::string(user->pw_name) + " (" + number + ")" : number;
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Whether what is at path, as fstat or stat found it (status), is the user's
// own and writable by no one else; what, "the filter folder" or "the filter
// library", names it in the message.
int CheckPrivate(const std::string& path, const struct stat& status, const char* what, std::string& error) {
  const uid_t user = getuid();
  if (status.st_uid != user) {
    error = std::string(what) + " '" + path + "' belongs to " + UserName(status.st_uid) + ", not to " +
            UserName(user) + " who runs brelvo, so nothing is loaded from it: run brelvo as its owner, or set " +
            "XDG_DATA_HOME to a folder of your own (sudo -E and su without - keep another user's)";
    return 0;
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    error = std::string(what) + " '" + path + "' can be written by " +
            ((status.st_mode & S_IWOTH) != 0 ? "other users" : "its group") + " (mode " + ModeText(status.st_mode) +
            "), who could put a library of theirs in its place, so nothing is loaded from it: make it yours " +
            "alone with chmod go-w '" + path + "'";
    return 0;
  }
  return 1;
}

// The folder at resolved (a path without links) and every folder above it
// are kept from other users: owned by the user or root, and writable by others
// only when sticky (as /tmp), where no one may rename what is not theirs.
// folder, the filter folder, is named in the message.
int CheckFoldersAbove(const std::string& resolved, const std::string& folder, std::string& error) {
  const uid_t user = getuid();
  std::string above = resolved;
  for (;;) {
    struct stat status{};
    if (stat(above.c_str(), &status) != 0) {
      error = "cannot check the folder '" + above + "' above the filter folder: " + Reason();
      return 0;
    }
    const bool trustedOwner = status.st_uid == user || status.st_uid == 0;
    const bool shielded = (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (status.st_mode & S_ISVTX) != 0;
    if (!trustedOwner || !shielded) {
      error = "the folder '" + above + "' above the filter folder '" + folder + "' " +
              (!trustedOwner ? "belongs to " + UserName(status.st_uid)
                             : "can be written by others (mode " + ModeText(status.st_mode) + ")") +
              ", who could put another folder in its place, so nothing is loaded from it: set XDG_DATA_HOME to a "
              "folder of your own, or make '" + above + "' yours alone";
      return 0;
    }
    if (above == "/") return 1;
    const std::size_t slash = above.find_last_of('/');
    above = slash == 0 || slash == std::string::npos ? "/" : above.substr(0, slash);
  }
}

// Before anything is made on the way to the folder: the nearest folder on its
// path that is there, and those above it, are kept from other users, so that
// nothing is made in another user's folder (root with another user's
// XDG_DATA_HOME would leave a folder there that its owner could not use).
int CheckWayToFolder(const std::string& folder, std::string& error) {
  std::string there = folder;
  struct stat status{};
  while (stat(there.c_str(), &status) != 0) {
    const std::size_t slash = there.find_last_of('/');
    if (slash == std::string::npos) return 1;
    there = slash == 0 ? "/" : there.substr(0, slash);
  }
  if (there == folder) {
    const std::size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return 1;
    there = slash == 0 ? "/" : folder.substr(0, slash);
  }
  char* resolved = realpath(there.c_str(), nullptr);
  if (resolved == nullptr) return 1;  // told when the folder itself is checked
  const std::string path = resolved;
  std::free(resolved);
  return CheckFoldersAbove(path, folder, error);
}

// The name the folder open at held has where it stands now, or an empty
// string.
std::string ResolvedName(int held) {
  std::array<char, PATH_MAX> resolved{};
  const ssize_t length = readlink(HeldFolderName(held).c_str(), resolved.data(), resolved.size() - 1);
  if (length <= 0 || resolved[0] != '/') return {};
  return std::string(resolved.data(), static_cast<std::size_t>(length));
}

// The folder open at held, found at resolved, must be the user's own, and
// every folder above it kept from other users: those are looked up where the
// descriptor's folder stands, so that it cannot be moved while it is used.
int CheckHeldFolder(int held, const std::string& resolved, const std::string& folder, std::string& error) {
  struct stat status{};
  if (fstat(held, &status) != 0 || !S_ISDIR(status.st_mode)) {
    error = "'" + folder + "' is not a folder; the filter files cannot be kept there";
    return 0;
  }
  if (CheckPrivate(folder, status, "the filter folder", error) == 0) return 0;
  if (resolved.empty()) {
    error = "cannot find where the filter folder '" + folder + "' is: " + Reason();
    return 0;
  }
  const std::size_t slash = resolved.find_last_of('/');
  return slash == std::string::npos
             ? 1
             : CheckFoldersAbove(slash == 0 ? "/" : resolved.substr(0, slash), folder, error);
}

// Whether the two open files hold the same bytes.
int SameBytes(int first, int second) {
  std::array<char, 65536> one{};
  std::array<char, 65536> two{};
  for (;;) {
    ssize_t got = 0;
    while ((got = read(first, one.data(), one.size())) < 0 && errno == EINTR) {
    }
    if (got < 0) return 0;
    std::size_t matched = 0;
    while (matched < static_cast<std::size_t>(got)) {
      const ssize_t part = read(second, two.data() + matched, static_cast<std::size_t>(got) - matched);
      if (part < 0 && errno == EINTR) continue;
      if (part <= 0) return 0;
      matched += static_cast<std::size_t>(part);
    }
    if (std::memcmp(one.data(), two.data(), matched) != 0) return 0;
    if (got == 0) {
      char extra = 0;
      return read(second, &extra, 1) == 0 ? 1 : 0;
    }
  }
}

// Whether the copy may be loaded as it is: a regular file of the user's own
// that no one else may write (else 0 with a message), and then, in current,
// whether it holds the shipped library's bytes.
int CheckCopy(const std::string& shipped, const std::string& copy, const std::string& shown, bool& current,
              std::string& error) {
  current = false;
  const int descriptor = open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno == ENOENT) return 1;
    error = "cannot read the filter library '" + shown + "': " +
            (errno == ELOOP ? std::string("it is a symbolic link; remove it") : Reason());
    return 0;
  }
  struct stat status{};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    error = "the filter library '" + shown + "' is not a regular file; remove it";
    return 0;
  }
  if (CheckPrivate(shown, status, "the filter library", error) == 0) {
    close(descriptor);
    return 0;
  }
  // Copies of another size differ without a byte read.
  const int from = open(shipped.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat shippedStatus{};
  current = from >= 0 && fstat(from, &shippedStatus) == 0 && shippedStatus.st_size == status.st_size &&
            SameBytes(from, descriptor) != 0;
  if (from >= 0) close(from);
  close(descriptor);
  return 1;
}

// The temporary copies are named like mkstemp's: the library's name, a dot and
// six letters or digits.
bool IsTemporaryCopyName(const char* name) {
  const std::size_t prefix = std::strlen(kFilterLibraryName);
  if (std::strncmp(name, kFilterLibraryName, prefix) != 0 || name[prefix] != '.') return false;
  const char* letters = name + prefix + 1;
  if (std::strlen(letters) != 6) return false;
  for (const char* c = letters; *c != '\0'; ++c) {
    const bool alphanumeric = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (!alphanumeric) return false;
  }
  return true;
}

// A run holds the lock of its temporary copy from just after its making to
// its rename: one whose lock is free was left by a run that was killed while
// copying. (A run that is between its mkostemp and its flock just then loses
// its copy and says so; it is never loaded half made.)
void RemoveLeftoverCopies(const std::string& folder) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const struct dirent* entry = readdir(listing)) {
    if (!IsTemporaryCopyName(entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) continue;
    struct stat opened{};
    struct stat named{};
    if (fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == getuid() &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
      unlink(path.c_str());
    }
    close(descriptor);
  }
  closedir(listing);
}

// Copies shipped to target through a temporary file in the same folder, made
// new and locked while it is written, renamed over target once it is complete.
int CopyLibrary(const std::string& shipped, const std::string& target, const std::string& shown, std::string& error) {
  const int from = open(shipped.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) {
    error = "cannot read the filter library '" + shipped + "': " + Reason();
    return 0;
  }
  std::string temporary = target + ".XXXXXX";
  const int to = mkostemp(temporary.data(), O_CLOEXEC);
  if (to < 0) {
    error = "cannot write a copy of the filter into '" + shown + "': " + Reason();
    close(from);
    return 0;
  }
  const int copied = flock(to, LOCK_EX) == 0 && CopyWhole(from, to) != 0 && fchmod(to, 0755) == 0 && fsync(to) == 0;
  const std::string reason = Reason();
  const int renamed = copied != 0 && rename(temporary.c_str(), target.c_str()) == 0;
  const std::string renameReason = Reason();
  if (renamed == 0) unlink(temporary.c_str());
  const int closed = close(to) == 0;
  close(from);
  if (renamed != 0 && closed != 0) return 1;
  error = "cannot write a copy of the filter into '" + shown + "': " + (copied == 0 ? reason : renameReason);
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

int RefreshUserFilter(const std::string& shipped, const std::string& folder, int& folderDescriptor,
                      std::string& resolvedFolder, std::string& error) {
  folderDescriptor = -1;
  resolvedFolder.clear();
  struct stat shippedStatus{};
  if (stat(shipped.c_str(), &shippedStatus) != 0) {
    error = "cannot load the filter library '" + shipped + "': " + Reason();
    return 0;
  }
  if (CheckWayToFolder(folder, error) == 0 || MakeDirectories(folder, error) == 0) return 0;
  // Opened once: what is checked below is what the library is copied into
  // and loaded from, whatever later becomes of the folder's name.
  const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (held < 0) {
    error = "cannot open the filter folder '" + folder + "': " + Reason();
    return 0;
  }
  const std::string resolved = ResolvedName(held);
  const std::string heldCopy = HeldFolderName(held) + "/" + kFilterLibraryName;
  const std::string shownCopy = folder + "/" + kFilterLibraryName;
  // The folder may be the shipped library's own folder: that library is the
  // shipped one whoever may write beside it.
  struct stat copyStatus{};
  if (fstatat(held, kFilterLibraryName, &copyStatus, AT_SYMLINK_NOFOLLOW) == 0 &&
      copyStatus.st_dev == shippedStatus.st_dev && copyStatus.st_ino == shippedStatus.st_ino) {
    folderDescriptor = held;
    resolvedFolder = resolved.empty() ? folder : resolved;
    return 1;
  }
  bool current = false;
  int ready = CheckHeldFolder(held, resolved, folder, error);
  if (ready != 0) {
    RemoveLeftoverCopies(HeldFolderName(held));
    ready = CheckCopy(shipped, heldCopy, shownCopy, current, error);
  }
  if (ready != 0 && !current) ready = CopyLibrary(shipped, heldCopy, shownCopy, error);
  if (ready == 0) {
    close(held);
    return 0;
  }
  folderDescriptor = held;
  resolvedFolder = resolved;
  return 1;
}
