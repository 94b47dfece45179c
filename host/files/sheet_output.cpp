/*
 * Writes a finished sheet to standard output, to a device or FIFO, or to a regular file, and can
 * check beforehand whether that is likely to work. Apart from standard output, the writer and the
 * check both follow links first and then choose by file type, so they agree on what a path means.
 * A regular file is replaced by renaming a complete temporary file over it, so its name does not
 * lead to a half-written sheet. The check promises nothing: the write still reports its own
 * failures.
 */
#include "host/files/sheet_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a path names once its symbolic links are followed: the link's
// target, which need not exist yet (its directory must). Returns the path
// itself when it is no link.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  // The limit ends the walk when links form a circle.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    // A name that does not exist ends the walk too, so a link to a file not yet made gives that
    // file's path.
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    char target[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
    if (length <= 0) return current;
    target[length] = '\0';
    // A relative target counts from the link's own directory: /a/b linking to c gives /a/c.
    current = target[0] == '/' ? std::string(target) : DirectoryOf(current) + "/" + target;
  }
  return current;
}

// Goes on after partial and interrupted writes until everything is out. On 0 errno holds the
// reason, which callers must read or save before another call changes it.
int WriteAll(int descriptor, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(descriptor, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (written == 0) {
      // A write that takes nothing sets no errno, so one is supplied for the caller's message.
      errno = ENOSPC;
      return 0;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return 1;
}

std::string Refusal(const std::string& path, int code) {
  return "cannot write the sheet to '" + path + "': " + std::strerror(code);
}

// A device or FIFO: written in place, never replaced by a file.
int WriteInPlace(const std::string& shown, const std::string& target, const char* bytes, std::size_t length,
                 std::string& error) {
  // Without O_CREAT the target must already exist. Opening a FIFO waits here until something opens
  // it for reading.
  const int descriptor = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    error = Refusal(shown, errno);
    return 0;
  }
  const int wrote = WriteAll(descriptor, bytes, length);
  // close may change errno, so the reason for a failed write is saved first.
  const int writeErrno = errno;
  const int closed = close(descriptor) == 0 ? 1 : 0;
  if (wrote == 0 || closed == 0) {
    error = Refusal(shown, wrote == 0 ? writeErrno : errno);
    return 0;
  }
  return 1;
}

int ReplaceRegularFile(const std::string& shown, const std::string& target, const char* bytes, std::size_t length,
                       std::string& error) {
  // The temporary file lies beside the target because rename cannot cross file systems. mkstemp
  // puts the real name into this string, which rename and unlink then use.
  std::string temporary = target + ".XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) {
    error = Refusal(shown, errno);
    return 0;
  }
  const int wrote = WriteAll(descriptor, bytes, length);
  const int writeErrno = errno;
  // mkstemp makes the file private; a picture is for everyone who may read the
  // directory, as any other file the user creates.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  const int closed = close(descriptor) == 0 ? 1 : 0;
  // The tests run from left to right, so the rename happens only after a full write and a
  // successful close; until then the old file is untouched.
  if (wrote == 0 || closed == 0 || rename(temporary.c_str(), target.c_str()) != 0) {
    error = Refusal(shown, wrote == 0 ? writeErrno : errno);
    unlink(temporary.c_str());
    return 0;
  }
  return 1;
}

}  // namespace

int WriteSheetFile(const std::string& path, const void* bytes, std::size_t length, std::string& error) {
  const char* data = static_cast<const char*>(bytes);
  if (path == kStandardStream) {
    if (WriteAll(STDOUT_FILENO, data, length) == 0) {
      error = std::string("cannot write the sheet to standard output: ") + std::strerror(errno);
      return 0;
    }
    return 1;
  }
  const std::string target = FollowLinks(path);
  struct stat info {};
  // When stat fails, the target is taken as a new file and goes the way of a regular one.
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) {
      error = "cannot write the sheet to '" + path + "': it is a directory";
      return 0;
    }
    return WriteInPlace(path, target, data, length, error);
  }
  return ReplaceRegularFile(path, target, data, length, error);
}

int CheckSheetTarget(const std::string& path, std::string& error) {
  if (path == kStandardStream) return 1;
  const std::string target = FollowLinks(path);
  struct stat info {};
  if (stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = "cannot write the sheet to '" + path + "': it is a directory";
      return 0;
    }
    if (!S_ISREG(info.st_mode)) {
      if (access(target.c_str(), W_OK) != 0) {
        error = Refusal(path, errno);
        return 0;
      }
      return 1;
    }
  }
  // For a regular or absent target the directory must be writable, since the replacement is
  // created and renamed there. The old file's own write permission plays no part.
  const std::string directory = DirectoryOf(target);
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = "cannot write the sheet to '" + path + "': no directory '" + directory + "'";
    return 0;
  }
  if (access(directory.c_str(), W_OK) != 0) {
    error = Refusal(path, errno);
    return 0;
  }
  return 1;
}

bool SheetWouldReplacePicture(const std::string& sheetPath, const std::string& picturePath) {
  if (sheetPath == kStandardStream || picturePath == kStandardStream) return false;
  struct stat sheet {};
  struct stat picture {};
  // A sheet that does not exist yet cannot be the picture, so a failed stat means no.
  if (stat(sheetPath.c_str(), &sheet) != 0 || stat(picturePath.c_str(), &picture) != 0) return false;
  // Device and inode together identify a file, so the picture is recognised under another
  // spelling, a symbolic link or a hard link.
  return sheet.st_dev == picture.st_dev && sheet.st_ino == picture.st_ino;
}
