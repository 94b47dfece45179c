/*
 * Loads a picture from a path or standard input and passes it through the header check and the
 * decoder. The bytes are gathered in one vector, under a size cap that holds for both sources.
 * Reading, checking and decoding run in that order, and the first to fail supplies the reason,
 * which is then wrapped into one message with the shown name.
 */
#include "common/picture_input/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Standard input and files alike are taken into memory whole; at most this
// much, far more than a picture within the limits needs.
constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{1} << 30;

// Appends to bytes until end of input, since one read may return less than was asked for. On
// failure, what was read so far stays in bytes.
int ReadAll(int descriptor, std::vector<std::uint8_t>& bytes, std::string& reason) {
  std::array<std::uint8_t, 65536> buffer{};
  for (;;) {
    const ssize_t got = read(descriptor, buffer.data(), buffer.size());
    // A signal interrupted the read before any data came, so it is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      return 0;
    }
    if (got == 0) return 1;
    // Tested before the insert, so bytes never grows past the cap; exactly 1 GiB is still
    // accepted.
    if (bytes.size() + static_cast<std::size_t>(got) > kMaxPictureBytes) {
      reason = "more than 1 GiB";
      return 0;
    }
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
  }
}

// Expects a mode that is neither a regular file nor a directory; a block device gets the last
// wording.
std::string KindOf(mode_t mode) {
  return S_ISFIFO(mode) ? "a FIFO" : S_ISSOCK(mode) ? "a socket" : S_ISCHR(mode) ? "a character device" : "a device";
}

}  // namespace

std::string PictureShownName(const std::string& path) {
  return path == "-" ? std::string("from standard input") : "'" + path + "'";
}

int ReadPictureBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
  bytes.clear();
  if (path == "-") {
    if (ReadAll(STDIN_FILENO, bytes, reason) == 0) return 0;
    if (bytes.empty()) {
      reason = "standard input is empty";
      return 0;
    }
    return 1;
  }
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    reason = std::strerror(errno);
    return 0;
  }
  struct stat info {};
  int read = 0;
  // Asks about the open descriptor and not the path, so what is tested is what is read, even if
  // the path is replaced meanwhile.
  if (fstat(descriptor, &info) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    reason = "it is a directory";
  } else if (!S_ISREG(info.st_mode)) {
    reason = "it is not a regular file but " + KindOf(info.st_mode) + " (give - to read the picture from standard input)";
  } else if (static_cast<std::uint64_t>(info.st_size) > kMaxPictureBytes) {
    reason = "more than 1 GiB";
  } else {
    // The size reported is a hint for the allocation; ReadAll still enforces the cap if the file
    // grows. An empty file succeeds here and is refused by the header check.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    read = ReadAll(descriptor, bytes, reason);
  }
  close(descriptor);
  return read;
}

int LoadPictureFile(const std::string& path, PictureFormats offered, const PictureRows& rows, std::string& error) {
  const std::string shown = PictureShownName(path);
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (ReadPictureBytes(path, bytes, reason) == 0) {
    error = "cannot read picture " + shown + ": " + reason;
    return 0;
  }
  PictureHeader header;
  bool tooLarge = false;
  // The decoder runs after an accepted header, with the format found there. Either step may set
  // tooLarge, which picks "use" over "read" in the message.
  if (CheckPictureHeader(bytes.data(), bytes.size(), offered, header, reason, tooLarge) == 0 ||
      DecodePictureBytes(bytes.data(), bytes.size(), header, rows, reason, tooLarge) == 0) {
    error = (tooLarge ? "cannot use picture " : "cannot read picture ") + shown + ": " + reason;
    return 0;
  }
  return 1;
}
