#include "host/files/picture_file.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/files/jpeg_integrity.h"

namespace {

// JPEG takes at most 65500 pixels a side. Far below the 2 GiB the filter's
// preview buffer could hold, no picture of more pixels than this can become a
// sheet: 16 symbols carry at most 47 KB of JPEG, less than a JPEG of this many
// pixels needs at any quality. The limit keeps a hostile header from costing
// gigabytes before that is found out.
constexpr int kMaxPictureSide = 65500;
constexpr std::uint64_t kMaxPicturePixels = 100'000'000;
constexpr const char* kLimitText = "at most 100000000 pixels and 65500 pixels a side";

bool TooLarge(int width, int height) {
  return width > kMaxPictureSide || height > kMaxPictureSide ||
         std::uint64_t(width) * std::uint64_t(height) > kMaxPicturePixels;
}

// The formats the host promises; gdk-pixbuf may know more, but only these are
// offered to users.
constexpr std::array<std::string_view, 5> kFormats{"png", "jpeg", "bmp", "gif", "tiff"};

bool IsOfferedFormat(const char* name) {
  for (std::string_view format : kFormats) {
    if (name != nullptr && format == name) return true;
  }
  return false;
}

// The picture's file, opened once: by its descriptor the decoder reads the
// very file that was checked, whatever happens to the name meanwhile.
struct OpenPicture {
  int descriptor = -1;
  std::string shownName;  // for messages
  std::string decoderPath;  // the descriptor as a path for the decoder
};

void ClosePicture(OpenPicture& open) {
  if (open.descriptor >= 0) close(open.descriptor);
  open.descriptor = -1;
}

std::string Refusal(const OpenPicture& open, const std::string& why) {
  return "cannot read picture " + open.shownName + ": " + why;
}

// Standard input is taken whole into an anonymous file first, so that it can be
// checked and decoded like any other; at most this much of it.
constexpr std::uint64_t kMaxStandardInputBytes = std::uint64_t{1} << 30;

int OpenStandardInput(OpenPicture& open, std::string& error) {
  open.shownName = "from standard input";
  open.descriptor = memfd_create("brelvo-picture", MFD_CLOEXEC);
  if (open.descriptor < 0) {
    error = Refusal(open, std::strerror(errno));
    return 0;
  }
  std::array<char, 65536> buffer{};
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = Refusal(open, std::strerror(errno));
      return 0;
    }
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    if (total > kMaxStandardInputBytes) {
      error = Refusal(open, "more than 1 GiB");
      return 0;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(open.descriptor, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        error = Refusal(open, std::strerror(errno));
        return 0;
      }
      done += put;
    }
  }
  if (total == 0) {
    error = Refusal(open, "standard input is empty");
    return 0;
  }
  lseek(open.descriptor, 0, SEEK_SET);
  return 1;
}

// Opens without blocking, so a FIFO or a device with no writer cannot hang the
// host, and takes only regular files.
int OpenPictureFile(const std::string& path, OpenPicture& open, std::string& error) {
  open.shownName = "'" + path + "'";
  open.descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (open.descriptor < 0) {
    error = Refusal(open, std::strerror(errno));
    return 0;
  }
  struct stat info {};
  if (fstat(open.descriptor, &info) != 0) {
    error = Refusal(open, std::strerror(errno));
    return 0;
  }
  if (S_ISDIR(info.st_mode)) {
    error = Refusal(open, "it is a directory");
    return 0;
  }
  if (!S_ISREG(info.st_mode)) {
    error = Refusal(open, std::string("it is not a regular file but ") +
                              (S_ISFIFO(info.st_mode)   ? "a FIFO"
                               : S_ISSOCK(info.st_mode) ? "a socket"
                               : S_ISCHR(info.st_mode)  ? "a character device"
                                                        : "a device") +
                              " (give - to read the picture from standard input)");
    return 0;
  }
  const int flags = fcntl(open.descriptor, F_GETFL);
  if (flags >= 0) fcntl(open.descriptor, F_SETFL, flags & ~O_NONBLOCK);
  return 1;
}

// Blend one channel over white: c * a + 255 * (1 - a), rounded.
std::uint8_t OverWhite(unsigned channel, unsigned alpha) {
  return static_cast<std::uint8_t>((channel * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

// The pixbuf's rows into the host's blue, green, red rows, in one pass. Only a
// picture with alpha is blended: an opaque pixel's channels are its own.
void CopyPixels(GdkPixbuf* pixbuf, LentPicture& picture) {
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
  const std::size_t width = static_cast<std::size_t>(picture.width);
  picture.pixels.resize(width * 3 * static_cast<std::size_t>(picture.height));
  for (std::int32_t y = 0; y < picture.height; ++y) {
    const guint8* in = source + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    std::uint8_t* out = picture.pixels.data() + static_cast<std::size_t>(y) * width * 3;
    if (hasAlpha) {
      for (std::size_t x = 0; x < width; ++x, in += channels, out += 3) {
        const unsigned alpha = in[3];
        out[0] = OverWhite(in[2], alpha);
        out[1] = OverWhite(in[1], alpha);
        out[2] = OverWhite(in[0], alpha);
      }
    } else {
      for (std::size_t x = 0; x < width; ++x, in += channels, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    }
  }
}

std::string TooLargeMessage(const OpenPicture& open, int width, int height) {
  return "cannot use picture " + open.shownName + ": " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels is too large (" + kLimitText + ")";
}

// What the file's header says, checked before a pixel is decoded: an offered
// format, a size within the limits however large it claims to be, and for a
// JPEG, markers intact to its end. Returns 1, or 0 with a message.
int CheckPictureHeader(const OpenPicture& open, std::string& error) {
  int width = 0;
  int height = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(open.decoderPath.c_str(), &width, &height);
  gchar* formatName = format != nullptr ? gdk_pixbuf_format_get_name(format) : nullptr;
  const bool offered = IsOfferedFormat(formatName);
  const bool jpeg = formatName != nullptr && std::string_view(formatName) == "jpeg";
  g_free(formatName);
  if (!offered) {
    error = Refusal(open, "not a PNG, JPEG, BMP, GIF or TIFF file");
    return 0;
  }
  if (width <= 0 || height <= 0) {
    error = Refusal(open, "its header gives no picture size");
    return 0;
  }
  if (TooLarge(width, height)) {
    error = TooLargeMessage(open, width, height);
    return 0;
  }
  std::string problem;
  if (jpeg && CheckJpegIntact(open.descriptor, problem) == 0) {
    error = Refusal(open, "the JPEG is damaged: " + problem);
    return 0;
  }
  return 1;
}

// Decodes the whole picture and checks what came out: 8-bit RGB of a size
// within the limits, as the header may have told less than the truth.
// Returns the pixbuf, or null with a message.
GdkPixbuf* DecodePixels(const OpenPicture& open, std::string& error) {
  GError* loadError = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(open.decoderPath.c_str(), &loadError);
  if (pixbuf == nullptr) {
    error = Refusal(open, loadError != nullptr ? loadError->message : "the file is damaged");
    if (loadError != nullptr) g_error_free(loadError);
    return nullptr;
  }
  const bool usable = gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
                      gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && gdk_pixbuf_get_n_channels(pixbuf) >= 3 &&
                      gdk_pixbuf_get_width(pixbuf) > 0 && gdk_pixbuf_get_height(pixbuf) > 0;
  if (!usable) {
    error = Refusal(open, "unsupported pixel layout");
  } else if (TooLarge(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf))) {
    error = TooLargeMessage(open, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
  } else {
    return pixbuf;
  }
  g_object_unref(pixbuf);
  return nullptr;
}

// The header first, then the pixels, into the host's rows.
int DecodePicture(const OpenPicture& open, LentPicture& picture, std::string& error) {
  if (CheckPictureHeader(open, error) == 0) return 0;
  GdkPixbuf* pixbuf = DecodePixels(open, error);
  if (pixbuf == nullptr) return 0;
  picture.width = gdk_pixbuf_get_width(pixbuf);
  picture.height = gdk_pixbuf_get_height(pixbuf);
  CopyPixels(pixbuf, picture);
  g_object_unref(pixbuf);
  return 1;
}

}  // namespace

int LoadPicture(const std::string& path, LentPicture& picture, std::string& error) {
  picture = LentPicture{};
  OpenPicture open;
  const int opened = path == "-" ? OpenStandardInput(open, error) : OpenPictureFile(path, open, error);
  if (opened == 0) {
    ClosePicture(open);
    return 0;
  }
  open.decoderPath = "/proc/self/fd/" + std::to_string(open.descriptor);
  const int loaded = DecodePicture(open, picture, error);
  ClosePicture(open);
  return loaded;
}
