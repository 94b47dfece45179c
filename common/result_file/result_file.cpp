#include "common/result_file/result_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstdio>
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

// The temporary file being written, for a signal handler to remove: its name
// is complete once pendingSet is.
char pendingTemporary[PATH_MAX];
volatile sig_atomic_t pendingSet = 0;

void NotePending(const std::string& temporary) {
  pendingSet = 0;
  if (temporary.size() >= sizeof pendingTemporary) return;
  std::memcpy(pendingTemporary, temporary.c_str(), temporary.size() + 1);
  pendingSet = 1;
}

// Whether standard output was closed when the program started (it then leads
// to /dev/null, and nothing may be reported as written there).
bool standardOutputClosed = false;

// Whether info is the file that standard output already writes to: then it is
// written there, since a socket cannot be opened again by its name, and a
// file opened for appending (>>) must be appended to, not replaced.
bool IsStandardOutput(const struct stat& info) {
  struct stat out {};
  return !standardOutputClosed && fstat(STDOUT_FILENO, &out) == 0 && SameFile(out, info);
}

int WriteToStandardOutput(const std::string& path, const char* data, std::size_t length, const char* what,
                          std::string& error) {
  if (standardOutputClosed) {
    error = Refusal(what, path, "standard output is closed");
    return 0;
  }
  if (WriteAll(STDOUT_FILENO, data, length) == 0) {
    error = Refusal(what, path, std::strerror(errno));
    return 0;
  }
  return 1;
}

// Whether a device, FIFO or socket may take a result: one of the user's own or
// root's. Another user's FIFO in a shared folder (as the kernel's
// protected_fifos guards against for the shell) would pass the result on to
// whoever reads it. Returns 1, or 0 with a message.
int OwnedSpecialFile(const std::string& path, const struct stat& info, const char* what, std::string& error) {
  if (info.st_uid == geteuid() || info.st_uid == 0) return 1;
  error = Refusal(what, path,
                  std::string("it is ") + (S_ISFIFO(info.st_mode) ? "a FIFO" : "a special file") +
                      " of another user (uid " + std::to_string(info.st_uid) +
                      "), who would receive what is written; remove it or choose another name");
  return 0;
}

// A device, FIFO or socket: written in place, never replaced by a file.
int WriteInPlace(const std::string& path, const struct stat& info, const char* data, std::size_t length,
                 const char* what, std::string& error) {
  if (IsStandardOutput(info)) return WriteToStandardOutput(path, data, length, what, error);
  if (OwnedSpecialFile(path, info, what, error) == 0) return 0;
  const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    error = Refusal(what, path, std::strerror(errno));
    return 0;
  }
  // What was opened is what is written: checked again on the descriptor, for
  // the name may have been given to another file since.
  struct stat opened {};
  if (fstat(descriptor, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode) ||
      OwnedSpecialFile(path, opened, what, error) == 0) {
    if (error.empty()) error = Refusal(what, path, "it changed while it was opened");
    close(descriptor);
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

// Temporary names: the target's own name (cut to leave room within NAME_MAX),
// this marker and six letters or digits.
constexpr char kTemporaryMarker[] = ".brelvo-";
constexpr std::size_t kTemporaryLetters = 6;

// The start of the temporary names beside target: its directory, a slash and
// its name cut so that a whole temporary name fits in a directory entry.
std::string TemporaryPrefix(const std::string& target) {
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::size_t room = NAME_MAX - (sizeof kTemporaryMarker - 1) - kTemporaryLetters;
  if (name.size() > room) name.resize(room);
  return folder + name + kTemporaryMarker;
}

bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A run holds the lock of its temporary file from its making to its rename, so
// one of ours whose lock is free beside target was left by a run that was
// killed: it goes. (A run caught between its open and its lock loses its file
// and says so; nothing half-written is ever renamed.)
void RemoveLeftovers(const std::string& target) {
  const std::string prefix = TemporaryPrefix(target);
  const std::size_t slash = prefix.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
  const std::string start = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const struct dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.size() != start.size() + kTemporaryLetters || name.compare(0, start.size(), start) != 0) continue;
    if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(start.size()), name.end(), IsLetterOrDigit)) continue;
    const std::string path = (slash == std::string::npos ? std::string() : folder) + name;
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) continue;
    struct stat opened {};
    struct stat named {};
    if (fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 && SameFile(named, opened)) {
      unlink(path.c_str());
    }
    close(descriptor);
  }
  closedir(listing);
}

// A new file beside target under a name no one has: created exclusively, so
// that nothing planted there is written through, with 0666 for the umask (and
// a default access list of the directory) to take from, and locked while it is
// written.
int CreateBeside(const std::string& target, std::string& temporary) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string prefix = TemporaryPrefix(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[kTemporaryLetters] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
    }
    temporary = prefix;
    for (unsigned char r : random) temporary += kLetters[r % (sizeof kLetters - 1)];
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      flock(descriptor, LOCK_EX | LOCK_NB);
      return descriptor;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// The existing file's access list, when it has one, given to the new file:
// else the file's group bits, which an access list uses as its mask, would
// let the whole group in. Returns 1, or 0 with the reason.
int KeepAccessList(const std::string& target, int descriptor, std::string& reason) {
  constexpr const char* kAccessList = "system.posix_acl_access";
  const ssize_t size = getxattr(target.c_str(), kAccessList, nullptr, 0);
  if (size < 0) return 1;  // none, or a file system without them
  std::string list(static_cast<std::size_t>(size), '\0');
  const ssize_t got = getxattr(target.c_str(), kAccessList, list.data(), list.size());
  if (got >= 0 && fsetxattr(descriptor, kAccessList, list.data(), static_cast<std::size_t>(got), 0) == 0) return 1;
  reason = std::string("its access list could not be given to the new file (") + std::strerror(errno) +
           "), and without it others could read the result; nothing was replaced";
  return 0;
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
  RemoveLeftovers(target);
  std::string temporary;
  const int descriptor = CreateBeside(target, temporary);
  if (descriptor < 0) {
    error = Refusal(what, path, DirectoryProblem(target, errno));
    return 0;
  }
  NotePending(temporary);
  std::string reason;
  if (existing != nullptr) {
    fchmod(descriptor, existing->st_mode & 0777);
    if (KeepAccessList(target, descriptor, reason) == 0) {
      error = Refusal(what, path, reason);
      close(descriptor);
      unlink(temporary.c_str());
      pendingSet = 0;
      return 0;
    }
  }
  // The lock stays with a second descriptor until the rename, while the close
  // of the first tells whether every byte got there.
  const int lockHolder = dup(descriptor);
  const int wrote = WriteAll(descriptor, data, length);
  const int writeErrno = errno;
  const int closed = close(descriptor) == 0 ? 1 : 0;
  const int closeErrno = errno;
  const int renamed = wrote != 0 && closed != 0 && rename(temporary.c_str(), target.c_str()) == 0;
  if (renamed == 0) {
    error = Refusal(what, path, std::strerror(wrote == 0 ? writeErrno : closed == 0 ? closeErrno : errno));
    unlink(temporary.c_str());
  }
  pendingSet = 0;
  if (lockHolder >= 0) close(lockHolder);
  return renamed;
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

// A name the program chose itself (--beside) is written only as a regular file
// of its own or a new one: a link or special file found there was put by
// someone else, and is neither followed nor written to.
int CheckChosenName(const std::string& path, const char* what, std::string& error) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return 1;
    error = Refusal(what, path, std::strerror(errno));
    return 0;
  }
  if (S_ISREG(info.st_mode)) return 1;
  const char* kind = S_ISLNK(info.st_mode)   ? "a symbolic link"
                     : S_ISDIR(info.st_mode) ? "a directory"
                                             : "a special file";
  error = Refusal(what, path,
                  std::string("it is ") + kind + ", which the name brelvo chose for it is never written through; " +
                      "remove it, or name the file with -o");
  return 0;
}

}  // namespace

int WriteResultFile(const std::string& path, const void* bytes, std::size_t length, const char* what,
                    std::string& error, ResultName name) {
  const char* data = static_cast<const char*>(bytes);
  if (path == kStandardStream) return WriteToStandardOutput(path, data, length, what, error);
  struct stat info {};
  if (name == ResultName::chosen) {
    if (CheckChosenName(path, what, error) == 0) return 0;
    struct stat existing {};
    const bool found = lstat(path.c_str(), &existing) == 0;
    return ReplaceWhole(path, path, found ? &existing : nullptr, data, length, what, error);
  }
  const int found = Examine(path, info, what, error);
  if (found < 0) return 0;
  if (found == 1 && IsStandardOutput(info)) return WriteToStandardOutput(path, data, length, what, error);
  if (found == 1 && !S_ISREG(info.st_mode)) return WriteInPlace(path, info, data, length, what, error);
  std::string target;
  if (FollowLinks(path, target) == 0) {
    error = Refusal(what, path, std::strerror(errno));
    return 0;
  }
  return ReplaceWhole(path, target, found == 1 ? &info : nullptr, data, length, what, error);
}

int CheckResultTarget(const std::string& path, const char* what, std::string& error, ResultName name) {
  if (path == kStandardStream) {
    if (!standardOutputClosed) return 1;
    error = Refusal(what, path, "standard output is closed");
    return 0;
  }
  if (name == ResultName::chosen) {
    if (CheckChosenName(path, what, error) == 0) return 0;
    if (access(DirectoryOf(path).c_str(), W_OK) != 0) {
      error = Refusal(what, path, DirectoryProblem(path, errno));
      return 0;
    }
    return 1;
  }
  struct stat info {};
  const int found = Examine(path, info, what, error);
  if (found < 0) return 0;
  if (found == 1 && IsStandardOutput(info)) return 1;
  if (found == 1 && !S_ISREG(info.st_mode)) {
    if (OwnedSpecialFile(path, info, what, error) == 0) return 0;
    if (access(path.c_str(), W_OK) != 0) {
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

bool SameResultPlace(const std::string& first, const std::string& second) {
  if (first == kStandardStream || second == kStandardStream) return first == second;
  struct stat one {};
  struct stat two {};
  if (stat(first.c_str(), &one) == 0 && stat(second.c_str(), &two) == 0) return SameFile(one, two);
  return Place(first) == Place(second);
}

void GuardStandardStreams() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: the null device takes its place.
    const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
    if (descriptor == STDOUT_FILENO) standardOutputClosed = true;
  }
}

bool StandardOutputClosed() { return standardOutputClosed; }

void RemovePendingResult() {
  if (pendingSet != 0) unlink(pendingTemporary);
}

bool IsStandardOutputPath(const std::string& path) {
  if (path == kStandardStream) return true;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && IsStandardOutput(info);
}

int CloseStandardOutput(std::string& error) {
  const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  const int flushErrno = errno;
  const bool closed = std::fclose(stdout) == 0;
  if (flushed && closed) return 1;
  error = std::string("cannot write to standard output: ") + std::strerror(flushed ? errno : flushErrno);
  return 0;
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
