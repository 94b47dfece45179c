/*
 * Looks at a folder and the files in it through system calls and puts what it finds into words for
 * the user. The functions share no state and need no order among them. Where text is returned, an
 * empty string means nothing to report; for the checks on a single file that includes a path that
 * lstat or open fails on. DirectoryWriteProblem alone changes the disk, with a probe file that it
 * removes again.
 */
#include "host/files/filter_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings/settings_fields.h"

namespace {

// A probe as large as the largest file the filter writes there (a JPEG of a
// full sheet, the settings file), so that a disk or a file size limit with
// less room than either shows.
constexpr std::size_t kLargestSheetJpeg = 64 * 1024;
constexpr std::size_t kProbeBytes = kSettingsFileSize > kLargestSheetJpeg ? kSettingsFileSize : kLargestSheetJpeg;

}  // namespace

std::string DirectoryWriteProblem(const std::string& directory) {
  // The filter's paths hold what the system takes; a folder that leaves no
  // room for its longest file name gets no paths at all.
  constexpr std::size_t kLongestFileName = sizeof kSettingsFileName - 1;
  // Counts the slash but not the terminating zero, which PATH_MAX includes: where that is 4096, a
  // path of 4095 characters passes and one of 4096 is refused.
  const std::size_t longest = directory.size() + 1 + kLongestFileName;
  if (longest >= static_cast<std::size_t>(PATH_MAX)) {
    return "the folder's name is too long for the filter's files (" + directory + "/" + kSettingsFileName +
           " would be " + std::to_string(longest) + " characters, and a path holds at most " +
           std::to_string(PATH_MAX - 1) + ")";
  }
  if (access(directory.c_str(), W_OK) != 0) return std::strerror(errno);
  std::string probe = directory + "/.brelvo-probe-XXXXXX";
  // mkstemp writes the name it chose over the X's in probe, which is how unlink below finds the
  // file.
  const int descriptor = mkstemp(probe.data());
  if (descriptor < 0) return std::strerror(errno);
  const std::vector<char> bytes(kProbeBytes, 0);
  int problem = 0;
  std::size_t done = 0;
  while (done < bytes.size() && problem == 0) {
    const ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    // A write that takes nothing without an error is counted as a full disk, or the loop would
    // never end; a short write just goes on from done.
    if (written <= 0) problem = written < 0 ? errno : ENOSPC;
    if (written > 0) done += static_cast<std::size_t>(written);
  }
  // Some file systems find out that space is lacking only as the data is flushed or the file
  // closed, so both results count. The first problem found is the one reported, and the probe is
  // removed either way.
  if (problem == 0 && fsync(descriptor) != 0) problem = errno;
  if (close(descriptor) != 0 && problem == 0) problem = errno;
  unlink(probe.c_str());
  return problem != 0 ? std::string(std::strerror(problem)) : std::string();
}

std::string PlantedFileProblem(const std::string& directory, const char* name) {
  struct stat info {};
  const std::string path = directory + "/" + name;
  // lstat looks at a link itself, so a link is reported even when it points to a regular file.
  if (lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
  const char* what = S_ISDIR(info.st_mode)   ? "a directory"
                     : S_ISLNK(info.st_mode) ? "a symbolic link"
                                             : "not a regular file";
  return path + " is " + what + ", which the filter cannot write its file over: remove it";
}

std::string DamagedSettingsFields(const std::string& settingsPath) {
  // Read as the filter reads it: only a regular file, never through a link,
  // and never waiting on a FIFO.
  const int descriptor = open(settingsPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return {};
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    return {};
  }
  std::uint8_t head[kSettingsReservedOffset] = {};
  std::size_t got = 0;
  // A read may return fewer bytes than asked for, so it is repeated until head is full; the end of
  // the file or an error stops it, and got tells how much of head is real.
  while (got < sizeof head) {
    const ssize_t part = read(descriptor, head + got, sizeof head - got);
    if (part < 0 && errno == EINTR) continue;
    if (part <= 0) break;
    got += static_cast<std::size_t>(part);
  }
  close(descriptor);
  std::string damaged;
  for (const SettingsField& field : kSettingsFields) {
    // Skips a field whose four bytes were not all read: with 10 bytes got, a field at offset 8
    // would end at 12. Its zeros from the initializer would otherwise be judged as a saved value.
    if (field.offset + 4 > got) continue;
    const std::int32_t value = SettingsFieldValue(head, field);
    if (SettingsValueAllowed(field, value)) continue;
    if (!damaged.empty()) damaged += ", ";
    damaged += std::string(field.name) + " " + std::to_string(value);
  }
  return damaged;
}

std::string SettingsFileNotice(const std::string& settingsPath, bool firstLoad) {
  struct stat info {};
  if (lstat(settingsPath.c_str(), &info) != 0) return {};
  if (!S_ISREG(info.st_mode)) {
    return settingsPath + " is not a regular file; the filter did not read it and used the defaults";
  }
  // AT_EACCESS asks for the effective user, whose rights decide an open; without it the real user
  // would be checked.
  if (faccessat(AT_FDCWD, settingsPath.c_str(), R_OK, AT_EACCESS) != 0) {
    char mode[8];
    // The mask drops the file type bits, leaving the mode as chmod takes it, such as 0640.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return settingsPath + " cannot be read by this user (it belongs to uid " + std::to_string(info.st_uid) +
           " with mode " + mode + "); the filter used the defaults, not the options saved there";
  }
  const long long whole = static_cast<long long>(kSettingsFileSize);
  if (info.st_size >= whole) return {};
  const std::string held = info.st_size == 0 ? "was empty (0 of " + std::to_string(whole) + " bytes)"
                                             : "was cut short (" + std::to_string(info.st_size) + " of " +
                                                   std::to_string(whole) + " bytes)";
  return settingsPath + " " + held + "; the options it does not hold " +
         (firstLoad ? "took their defaults" : "kept the values of the run before");
}

FileIdentity IdentifyFile(const std::string& path) {
  FileIdentity identity;
  struct stat info {};
  // Follows links, so a link gives the identity of its target. A file renamed into place brings
  // another inode, while one rewritten in place keeps its own and may differ only in size.
  if (stat(path.c_str(), &info) != 0) return identity;
  identity.exists = true;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = static_cast<long long>(info.st_size);
  return identity;
}
