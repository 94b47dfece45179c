#include "common/result_file/result_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Links deeper than this are a loop, as the system counts them.
constexpr int kMaxLinkHops = 40;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string Refusal(const char* what, const std::string& path, const std::string& why) {
  return std::string("cannot write ") + what + (path == kStandardStream ? std::string(" to standard output")
                                                                         : " to " + Quoted(path)) +
         ": " + why;
}

// The file a path names once its symbolic links are followed, which need not
// exist yet (a link to a file still to be made). A link whose text is no path
// (/proc/self/fd/1 may be "pipe:[N]") ends the walk at the link: only special
// files have such targets, and they are written through the link itself.
// Returns 1, or 0 with errno set (ELOOP for a loop).
int FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops < kMaxLinkHops; ++hops) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 1;
    char text[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), text, sizeof text - 1);
    if (length <= 0) return 1;
    text[length] = '\0';
    if (text[0] != '/' && target.compare(0, 6, "/proc/") == 0) return 1;
    target = text[0] == '/' ? std::string(text) : DirectoryOf(target) + "/" + text;
  }
  errno = ELOOP;
  return 0;
}

int WriteAll(int descriptor, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(descriptor, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (written == 0) {
      errno = ENOSPC;
      return 0;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return 1;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether info is the file that standard output already writes to: then it is
// written there, since a socket cannot be opened again by its name.
bool IsStandardOutput(const struct stat& info) {
  struct stat out {};
  return fstat(STDOUT_FILENO, &out) == 0 && SameFile(out, info);
}

int WriteToStandardOutput(const std::string& path, const char* data, std::size_t length, const char* what,
                          std::string& error) {
  if (WriteAll(STDOUT_FILENO, data, length) == 0) {
    error = Refusal(what, path, std::strerror(errno));
    return 0;
  }
  return 1;
}

// A device, FIFO or socket: written in place, never replaced by a file.
int WriteInPlace(const std::string& path, const struct stat& info, const char* data, std::size_t length,
                 const char* what, std::string& error) {
  if (IsStandardOutput(info)) return WriteToStandardOutput(path, data, length, what, error);
  const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    error = Refusal(what, path, std::strerror(errno));
    return 0;
  }
  const int wrote = WriteAll(descriptor, data, length);
  const int writeErrno = errno;
  const int closed = close(descriptor) == 0 ? 1 : 0;
  if (wrote == 0 || closed == 0) {
    error = Refusal(what, path, std::strerror(wrote == 0 ? writeErrno : errno));
    return 0;
  }
  return 1;
}

// A new file beside target under a name no one has: created exclusively, so
// that nothing planted there is written through, with 0666 for the umask (and
// a default access list of the directory) to take from.
int CreateBeside(const std::string& target, std::string& temporary) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
    }
    temporary = target + ".";
    for (unsigned char r : random) temporary += kLetters[r % (sizeof kLetters - 1)];
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

// The reason a new file cannot be made at target: its directory is missing,
// is no directory, or cannot be written.
std::string DirectoryProblem(const std::string& target, int code) {
  const std::string directory = DirectoryOf(target);
  struct stat info {};
  if (stat(directory.c_str(), &info) != 0) {
    return errno == ENOENT ? "no directory " + Quoted(directory) : std::string(std::strerror(errno));
  }
  if (!S_ISDIR(info.st_mode)) return Quoted(directory) + " is not a directory";
  return std::strerror(code);
}

// A regular file, or none yet: written whole beside the target, then renamed
// over it. A replaced file's permissions stay its own.
int ReplaceWhole(const std::string& path, const std::string& target, const struct stat* existing, const char* data,
                 std::size_t length, const char* what, std::string& error) {
  std::string temporary;
  const int descriptor = CreateBeside(target, temporary);
  if (descriptor < 0) {
    error = Refusal(what, path, DirectoryProblem(target, errno));
    return 0;
  }
  if (existing != nullptr) fchmod(descriptor, existing->st_mode & 0777);
  const int wrote = WriteAll(descriptor, data, length);
  const int writeErrno = errno;
  const int closed = close(descriptor) == 0 ? 1 : 0;
  if (wrote == 0 || closed == 0 || rename(temporary.c_str(), target.c_str()) != 0) {
    error = Refusal(what, path, std::strerror(wrote == 0 ? writeErrno : errno));
    unlink(temporary.c_str());
    return 0;
  }
  return 1;
}

// What path is: 1 with info when it names an existing file (links
// followed), 0 when it names none yet, -1 when it cannot be told (with the
// reason in error).
int Examine(const std::string& path, struct stat& info, const char* what, std::string& error) {
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = Refusal(what, path, "it is a directory");
      return -1;
    }
    return 1;
  }
  if (errno == ENOENT) return 0;
  error = Refusal(what, path, std::strerror(errno));
  return -1;
}

// The file's place once links are followed: its directory's real path and
// its own name.
std::string Place(const std::string& path) {
  std::string target;
  if (FollowLinks(path, target) == 0) target = path;
  const std::size_t slash = target.find_last_of('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  char real[PATH_MAX];
  if (realpath(DirectoryOf(target).c_str(), real) == nullptr) return target;
  return std::string(real) + "/" + name;
}

}  // namespace

int WriteResultFile(const std::string& path, const void* bytes, std::size_t length, const char* what,
                    std::string& error) {
  const char* data = static_cast<const char*>(bytes);
  if (path == kStandardStream) return WriteToStandardOutput(path, data, length, what, error);
  struct stat info {};
  const int found = Examine(path, info, what, error);
  if (found < 0) return 0;
  if (found == 1 && !S_ISREG(info.st_mode)) return WriteInPlace(path, info, data, length, what, error);
  std::string target;
  if (FollowLinks(path, target) == 0) {
    error = Refusal(what, path, std::strerror(errno));
    return 0;
  }
  return ReplaceWhole(path, target, found == 1 ? &info : nullptr, data, length, what, error);
}

int CheckResultTarget(const std::string& path, const char* what, std::string& error) {
  if (path == kStandardStream) return 1;
  struct stat info {};
  const int found = Examine(path, info, what, error);
  if (found < 0) return 0;
  if (found == 1 && !S_ISREG(info.st_mode)) {
    if (!IsStandardOutput(info) && access(path.c_str(), W_OK) != 0) {
      error = Refusal(what, path, std::strerror(errno));
      return 0;
    }
    return 1;
  }
  std::string target;
  if (FollowLinks(path, target) == 0) {
    error = Refusal(what, path, std::strerror(errno));
    return 0;
  }
  if (access(DirectoryOf(target).c_str(), W_OK) != 0) {
    error = Refusal(what, path, DirectoryProblem(target, errno));
    return 0;
  }
  return 1;
}

bool ResultWouldReplaceInput(const std::string& output, const std::string& input) {
  struct stat in {};
  const bool inputFound = input == kStandardStream ? fstat(STDIN_FILENO, &in) == 0 : stat(input.c_str(), &in) == 0;
  // Only a regular file is ever read as a picture; a terminal that is both
  // standard input and output is no file to overwrite.
  if (inputFound && !S_ISREG(in.st_mode)) return false;
  struct stat out {};
  const bool outputFound =
      output == kStandardStream ? fstat(STDOUT_FILENO, &out) == 0 : stat(output.c_str(), &out) == 0;
  if (inputFound && outputFound) return SameFile(in, out);
  if (input == kStandardStream || output == kStandardStream) return false;
  return Place(input) == Place(output);
}

int CheckNoResultReplacesAnInput(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                                 const char* what, const char* inputKind, std::string& error) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < inputs.size(); ++j) {
      if (!ResultWouldReplaceInput(outputs[i], inputs[j])) continue;
      const std::string shownOutput = outputs[i] == kStandardStream ? "standard output" : Quoted(outputs[i]);
      if (i == j || outputs.size() == 1) {
        error = std::string(what) + " would overwrite the " + inputKind + ": " + shownOutput + " is the file " +
                Quoted(inputs[j]);
      } else {
        error = std::string(what) + " of " + Quoted(inputs[i]) + " would overwrite the " + inputKind + " " +
                Quoted(inputs[j]) + (outputs[i] == inputs[j] ? "" : " (" + shownOutput + " is that file)");
      }
      return 0;
    }
  }
  return 1;
}
