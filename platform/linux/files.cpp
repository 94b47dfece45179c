#include "portable_calls.h"
#include "fault_points.h"
#include "win32_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

HFILE _lcreat(LPCSTR path, INT attribute) {
  (void)attribute;  // only normal files are made here
  if (path == nullptr) return HFILE_ERROR;
  if (PlatformFileCallMustFail(PlatformFileCall::create)) {
    errno = ENOSPC;
    return HFILE_ERROR;
  }
  const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? HFILE_ERROR : fd;
}

UINT _lwrite(HFILE file, LPCSTR buffer, UINT count) {
  const UINT failed = static_cast<UINT>(HFILE_ERROR);
  if (file < 0 || (buffer == nullptr && count != 0)) return failed;
  if (PlatformFileCallMustFail(PlatformFileCall::write)) {
    // A disk that fills up takes part of the bytes first.
    (void)::write(file, buffer, count / 2);
    errno = ENOSPC;
    return failed;
  }
  UINT done = 0;
  while (done < count) {
    const ssize_t written = ::write(file, buffer + done, count - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return failed;
    }
    if (written == 0) return failed;
    done += static_cast<UINT>(written);
  }
  return count;
}

HFILE _lclose(HFILE file) {
  if (file < 0) return HFILE_ERROR;
  // A failed close still releases the handle, as on a full network disk.
  const bool fails = PlatformFileCallMustFail(PlatformFileCall::close);
  if (::close(file) != 0 || fails) {
    if (fails) errno = ENOSPC;
    return HFILE_ERROR;
  }
  return 0;
}

std::FILE* OpenFileStream(LPCSTR path, LPCSTR mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  char plain[16];
  std::size_t length = 0;
  bool sequential = false;
  bool shortLived = false;
  for (const char* letter = mode; *letter != '\0'; ++letter) {
    if (*letter == 'S') {
      sequential = true;
      continue;
    }
    if (*letter == 'T') {
      shortLived = true;
      continue;
    }
    if (*letter == 'R') continue;
    if (length + 1 >= sizeof plain) return nullptr;
    plain[length++] = *letter;
  }
  plain[length] = '\0';
  // "T" asks that the file stay out of the disk where it can. A file cut to
  // nothing and written again is sent to the disk when it is closed (ext4 and
  // others do so that rewriting a file in place is safe), and the next cut then
  // waits for that write: every new compression would. Written anew, the
  // short-lived file replaces the old one instead. One that is not there, or
  // cannot be removed, is created or truncated by the open as usual.
  if (shortLived && plain[0] == 'w') (void)::unlink(path);
  std::FILE* stream = std::fopen(path, plain);
  if (stream == nullptr) return nullptr;
  // A directory opens for reading here but never as a file stream on the
  // original's runtime: a settings file in its place must give the defaults.
  struct stat info{};
  if (::fstat(::fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(stream);
    return nullptr;
  }
  if (sequential) {
    // Advice only; a failure changes nothing.
    (void)::posix_fadvise(::fileno(stream), 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  return stream;
}

long FileStreamLength(std::FILE* stream) {
  if (stream == nullptr) return -1;
  struct stat info{};
  if (::fstat(::fileno(stream), &info) != 0) return -1;
  return static_cast<long>(info.st_size);
}

BOOL DeleteFileA(LPCSTR path) {
  if (path == nullptr) return FALSE;
  return ::unlink(path) == 0 ? TRUE : FALSE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR replacement, DWORD flags) {
  if (existing == nullptr || replacement == nullptr) return FALSE;
  if (PlatformFileCallMustFail(PlatformFileCall::rename)) {
    errno = ENOSPC;
    return FALSE;
  }
  // Without MOVEFILE_REPLACE_EXISTING an existing name is kept, as on Windows.
  if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
    struct stat info{};
    if (::lstat(replacement, &info) == 0) {
      errno = EEXIST;
      return FALSE;
    }
  }
  // rename replaces in one step; a directory in the way is refused by it.
  return ::rename(existing, replacement) == 0 ? TRUE : FALSE;
}

// Paths are the system's bytes here: the helpers are the calls themselves.
HFILE CreateFileForWriting(LPCSTR path) { return _lcreat(path, 0); }

BOOL RemoveFileAt(LPCSTR path) { return DeleteFileA(path); }

BOOL MoveFileOver(LPCSTR existing, LPCSTR replacement) {
  return MoveFileExA(existing, replacement, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

BOOL FlushFileToDisk(HFILE file) {
  if (file < 0) return FALSE;
  if (PlatformFileCallMustFail(PlatformFileCall::flush)) {
    errno = ENOSPC;
    return FALSE;
  }
  return ::fsync(file) == 0 ? TRUE : FALSE;
}

FileLock AcquireFileLock(LPCSTR path) {
  if (path == nullptr || path[0] == '\0') return kNoFileLock;
  int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // A lock file that is there but not ours to write still locks: flock needs
  // only an open file.
  if (fd < 0) fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kNoFileLock;
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return kNoFileLock;
  }
  int locked = ::flock(fd, LOCK_EX | LOCK_NB);
  if (locked != 0 && errno == EWOULDBLOCK) {
    PlatformReportLockWait(path);
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
  }
  if (locked != 0) {
    ::close(fd);
    return kNoFileLock;
  }
  return fd;
}

void ReleaseFileLock(FileLock lock) {
  if (lock == kNoFileLock) return;
  const int fd = static_cast<int>(lock);
  (void)::flock(fd, LOCK_UN);
  ::close(fd);
}
