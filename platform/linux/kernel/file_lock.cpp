// The lock file beside the filter: flock on a file that is made new, never
// through a link, and readable by everyone who may write its folder.
#include "portable_calls.h"
#include "automation_hooks.h"
#include "automation_names.h"
#include "window_backend.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// How often a lock that another process holds is tried again.
constexpr useconds_t kRetryEveryMicroseconds = 20000;


std::string FolderOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<std::size_t>(slash - path));
}

// Whether this process may make files in the folder (as its effective user).
BOOL FolderWritable(const char* path) {
  return ::faccessat(AT_FDCWD, FolderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? TRUE : FALSE;
}

// Everyone who may write the folder may take the lock, and no one else: read
// and write for the owner, and for the group and the others where the folder
// lets them write. A reader who cannot write the folder holds no lock then,
// so cannot keep the folder's users waiting; and the lock owner's umask does
// not shut out a group that shares the folder.
mode_t LockFileMode(const char* path) {
  struct stat folder{};
  mode_t mode = S_IRUSR | S_IWUSR;
  if (::stat(FolderOf(path).c_str(), &folder) != 0) return mode;
  if ((folder.st_mode & S_IWGRP) != 0) mode |= S_IRGRP | S_IWGRP;
  if ((folder.st_mode & S_IWOTH) != 0) mode |= S_IROTH | S_IWOTH;
  return mode;
}

// Makes the missing lock file with its mode already set, so that no other
// user meets it at the creator's umask: as an unnamed file given its name once
// its mode is right, where the file system can; else made and then changed.
// Returns the descriptor, or -1 with errno (EEXIST: another run made it first).
int CreateLockFile(const char* path) {
  const mode_t mode = LockFileMode(path);
  const int unnamed = ::open(FolderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (unnamed >= 0) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", unnamed);
    // linkat never replaces a name, a planted link included.
    if (::fchmod(unnamed, mode) == 0 && ::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) {
      return unnamed;
    }
    const int saved = errno;
    ::close(unnamed);
    errno = saved;
    if (errno != EOPNOTSUPP && errno != ENOENT && errno != EXDEV) return -1;
  } else if (errno == EACCES || errno == EROFS || errno == EPERM || errno == ENOENT) {
    return -1;
  }
  const int made = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (made >= 0) (void)::fchmod(made, mode);
  return made;
}

// Opens the lock file that is there, for writing or else for reading, without
// following a link and without waiting on a FIFO.
int OpenLockFile(const char* path) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = ::open(path, O_RDWR | kFlags);
  if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EISDIR && errno != ETXTBSY)) return fd;
  return ::open(path, O_RDONLY | kFlags);
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory, not a lock file";
  if (S_ISLNK(mode)) return "it is a symbolic link, not a lock file";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a lock file";
  if (S_ISSOCK(mode)) return "it is a socket, not a lock file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a lock file";
  return nullptr;
}

FileLock Refuse(const char* path, int error, FileLockProblem* problem) {
  problem->folderWritable = FolderWritable(path);
  struct stat found{};
  const bool there = ::lstat(path, &found) == 0;
  const char* kind = there ? KindOf(found.st_mode) : nullptr;
  if (kind != nullptr) {
    std::snprintf(problem->reason, sizeof problem->reason, "%s", kind);
  } else if (there && (error == EACCES || error == EPERM)) {
    std::snprintf(problem->reason, sizeof problem->reason,
                  "%s: it belongs to uid %u with mode %04o, and its owner can let this user in with chmod",
                  std::strerror(error), static_cast<unsigned>(found.st_uid),
                  static_cast<unsigned>(found.st_mode & 07777));
  } else {
    std::snprintf(problem->reason, sizeof problem->reason, "%s", std::strerror(error));
  }
  return kNoFileLock;
}

}  // namespace

FileLock AcquireFileLock(LPCSTR path, FileLockProblem* problem) {
  FileLockProblem unused{};
  if (problem == nullptr) problem = &unused;
  problem->folderWritable = TRUE;
  problem->reason[0] = '\0';
  problem->cancelled = FALSE;
  if (path == nullptr || path[0] == '\0') {
    std::snprintf(problem->reason, sizeof problem->reason, "the lock file has no name");
    return kNoFileLock;
  }
  int fd = -1;
  // A run that makes the file between our open and our creation wins; we then
  // open what it made. A few turns are plenty: names do not come and go that fast.
  for (int turn = 0; turn < 8 && fd < 0; ++turn) {
    fd = OpenLockFile(path);
    if (fd >= 0 || errno != ENOENT) break;
    fd = CreateLockFile(path);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Refuse(path, errno, problem);
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = errno;
    ::close(fd);
    return Refuse(path, error, problem);
  }
  int locked = ::flock(fd, LOCK_EX | LOCK_NB);
  if (locked != 0 && errno == EWOULDBLOCK) {
    ReportLockWait(path);
    // A shown back end says so in a window, with Cancel, as on Windows.
    const WindowBackend& backend = ActiveWindowBackend();
    // The folder as the user knows it, not the descriptor it is reached by.
    const std::string notice =
        AutomationShownText("Waiting for another run of Brelvo using this folder to end:\n" + FolderOf(path));
    backend.waitNotice(notice.c_str());
    // Tried again and again rather than slept on, so that the back end's
    // windows go on answering meanwhile, as the thread's messages on Windows.
    do {
      backend.whileWaiting();
      if (backend.waitCancelled() != 0) {
        problem->cancelled = TRUE;
        break;
      }
      ::usleep(kRetryEveryMicroseconds);
      locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && (errno == EWOULDBLOCK || errno == EINTR));
    backend.waitNotice(nullptr);
    if (problem->cancelled != FALSE) {
      ::close(fd);
      problem->folderWritable = TRUE;
      return kNoFileLock;
    }
  }
  if (locked != 0) {
    const int error = errno;
    ::close(fd);
    return Refuse(path, error, problem);
  }
  ReportLockHeld(1);
  return fd;
}

void ReleaseFileLock(FileLock lock) {
  if (lock == kNoFileLock) return;
  const int fd = static_cast<int>(lock);
  ReportLockHeld(-1);
  (void)::flock(fd, LOCK_UN);
  ::close(fd);
}
