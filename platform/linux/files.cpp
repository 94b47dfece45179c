#include "portable_calls.h"
#include "win32_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

HFILE _lcreat(LPCSTR path, INT attribute) {
  (void)attribute;  // only normal files are made here
  if (path == nullptr) return HFILE_ERROR;
  const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? HFILE_ERROR : fd;
}

UINT _lwrite(HFILE file, LPCSTR buffer, UINT count) {
  const UINT failed = static_cast<UINT>(HFILE_ERROR);
  if (file < 0 || (buffer == nullptr && count != 0)) return failed;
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
  return ::close(file) == 0 ? 0 : HFILE_ERROR;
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
