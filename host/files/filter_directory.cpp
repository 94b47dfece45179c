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

// A probe as large as a JPEG of a full sheet, so that a disk or a file size
// limit with less room than that shows.
constexpr std::size_t kProbeBytes = 64 * 1024;

}  // namespace

std::string FilterDirectoryOf(const std::string& libraryPath) {
  char* full = realpath(libraryPath.c_str(), nullptr);
  std::string path = full != nullptr ? std::string(full) : libraryPath;
  std::free(full);
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string DirectoryWriteProblem(const std::string& directory) {
  // The filter's paths hold what the system takes; a folder that leaves no
  // room for its longest file name gets no paths at all.
  constexpr std::size_t kLongestFileName = sizeof "brelvo.dat" - 1;
  const std::size_t longest = directory.size() + 1 + kLongestFileName;
  if (longest >= static_cast<std::size_t>(PATH_MAX)) {
    return "the folder's name is too long for the filter's files (" + directory + "/brelvo.dat would be " +
           std::to_string(longest) + " characters, and a path holds at most " + std::to_string(PATH_MAX - 1) + ")";
  }
  if (access(directory.c_str(), W_OK) != 0) return std::strerror(errno);
  std::string probe = directory + "/.brelvo-probe-XXXXXX";
  const int descriptor = mkstemp(probe.data());
  if (descriptor < 0) return std::strerror(errno);
  const std::vector<char> bytes(kProbeBytes, 0);
  int problem = 0;
  std::size_t done = 0;
  while (done < bytes.size() && problem == 0) {
    const ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) problem = written < 0 ? errno : ENOSPC;
    if (written > 0) done += static_cast<std::size_t>(written);
  }
  if (problem == 0 && fsync(descriptor) != 0) problem = errno;
  if (close(descriptor) != 0 && problem == 0) problem = errno;
  unlink(probe.c_str());
  return problem != 0 ? std::string(std::strerror(problem)) : std::string();
}

std::string DamagedSettingsFields(const std::string& settingsPath) {
  std::FILE* file = std::fopen(settingsPath.c_str(), "rb");
  if (file == nullptr) return {};
  std::uint8_t head[kSettingsReservedOffset] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  std::string damaged;
  for (const SettingsField& field : kSettingsFields) {
    if (field.offset + 4 > got) continue;
    const std::int32_t value = SettingsFieldValue(head, field);
    if (SettingsValueAllowed(field, value)) continue;
    if (!damaged.empty()) damaged += ", ";
    damaged += std::string(field.name) + " " + std::to_string(value);
  }
  return damaged;
}

FileIdentity IdentifyFile(const std::string& path) {
  FileIdentity identity;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return identity;
  identity.exists = true;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = static_cast<long long>(info.st_size);
  return identity;
}
