#include "portable_calls.h"
#include "fault_points.h"
#include "win32_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

HFILE _lcreat(LPCSTR path, INT attribute) {
  (void)attribute;  // only normal files are made here
  if (path == nullptr) return HFILE_ERROR;
  if (FaultPointFails(FaultPoint::fileCreate)) {
    errno = ENOSPC;
    return HFILE_ERROR;
  }
  // Made new, never written through what holds the name: a link planted there
  // would send the bytes into any file its target names.
  (void)::unlink(path);
  const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd < 0 ? HFILE_ERROR : fd;
}

UINT _lwrite(HFILE file, LPCSTR buffer, UINT count) {
  const UINT failed = static_cast<UINT>(HFILE_ERROR);
  if (file < 0 || (buffer == nullptr && count != 0)) return failed;
  if (FaultPointFails(FaultPoint::fileWrite)) {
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
  const bool fails = FaultPointFails(FaultPoint::fileClose);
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
  for (const char* letter = mode; *letter != '\0'; ++letter) {
    if (*letter == 'S') {
      sequential = true;
      continue;
    }
    if (*letter == 'T' || *letter == 'R') continue;
    if (length + 1 >= sizeof plain) return nullptr;
    plain[length++] = *letter;
  }
  plain[length] = '\0';
  const bool update = std::strchr(plain, '+') != nullptr;
  int fd = -1;
  if (plain[0] == 'w') {
    // A file written here is made new: what holds the name is removed first
    // and the open never follows a link, so a link planted in a shared folder
    // cannot send the bytes into another file. (Written anew, a short-lived
    // file also never waits for the disk: a file cut to nothing is sent to the
    // disk when it is closed, and the next cut waits for that write.)
    (void)::unlink(path);
    fd = ::open(path, (update ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } else if (plain[0] == 'r') {
    // Only a regular file is read, never through a link; opened without
    // blocking so that a FIFO in its place cannot hang the run.
    fd = ::open(path, (update ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } else {
    errno = EINVAL;
    return nullptr;
  }
  if (fd < 0) return nullptr;
  // A directory opens for reading here but never as a file stream on the
  // original's runtime: a settings file in its place must give the defaults.
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* stream = ::fdopen(fd, plain);
  if (stream == nullptr) {
    ::close(fd);
    return nullptr;
  }
  if (sequential) {
    // Advice only; a failure changes nothing.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  return stream;
}

long FileStreamLength(std::FILE* stream) {
  if (stream == nullptr) return -1;
  struct stat info{};
  if (::fstat(::fileno(stream), &info) != 0) return -1;
  return static_cast<long>(info.st_size);
}

int IdentifyFileStream(std::FILE* stream, FileStreamIdentity* identity) {
  if (stream == nullptr || identity == nullptr) return 0;
  struct stat info{};
  if (::fstat(::fileno(stream), &info) != 0) return 0;
  identity->volume = static_cast<unsigned long long>(info.st_dev);
  identity->index = static_cast<unsigned long long>(info.st_ino);
  return 1;
}

BOOL DeleteFileA(LPCSTR path) {
  if (path == nullptr) return FALSE;
  return ::unlink(path) == 0 ? TRUE : FALSE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR replacement, DWORD flags) {
  if (existing == nullptr || replacement == nullptr) return FALSE;
  if (FaultPointFails(FaultPoint::fileRename)) {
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
HFILE CreateFileForWriting(LPCSTR path) {
  const HFILE file = _lcreat(path, 0);
  if (file == HFILE_ERROR) return file;
  // Those who may write the folder may read what is saved there whatever the
  // saver's umask, as they may take its lock: a group folder's options are the
  // group's.
  const char* slash = std::strrchr(path, '/');
  const std::string folder = slash == nullptr ? "." : slash == path ? "/" : std::string(path, slash);
  struct stat folderInfo{};
  struct stat fileInfo{};
  if (::stat(folder.c_str(), &folderInfo) == 0 && ::fstat(file, &fileInfo) == 0) {
    mode_t mode = fileInfo.st_mode & 07777;
    if ((folderInfo.st_mode & S_IWGRP) != 0) mode |= S_IRGRP;
    if ((folderInfo.st_mode & S_IWOTH) != 0) mode |= S_IROTH;
    if (mode != (fileInfo.st_mode & 07777)) (void)::fchmod(file, mode);
  }
  return file;
}

BOOL RemoveFileAt(LPCSTR path) { return DeleteFileA(path); }

BOOL MoveFileOver(LPCSTR existing, LPCSTR replacement) {
  return MoveFileExA(existing, replacement, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

BOOL FlushFileToDisk(HFILE file) {
  if (file < 0) return FALSE;
  if (FaultPointFails(FaultPoint::fileFlush)) {
    errno = ENOSPC;
    return FALSE;
  }
  return ::fsync(file) == 0 ? TRUE : FALSE;
}
