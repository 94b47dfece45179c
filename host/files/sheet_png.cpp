#include "host/files/sheet_png.h"

#include <endian.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/result_file/result_file.h"

namespace {

// The largest scale the command line offers.
constexpr int kMaxScale = 16;

const std::uint8_t* SourceRow(const SheetPixels& sheet, int y) {
  const int row = sheet.bottomUp ? sheet.height - 1 - y : y;
  return sheet.bits + static_cast<std::size_t>(row) * static_cast<std::size_t>(sheet.strideBytes);
}

// Blue, green and red of a pixel, in the low 24 bits; the fourth byte is unused.
std::uint32_t Colour(const std::uint8_t* bgrx) {
  std::uint32_t pixel;
  std::memcpy(&pixel, bgrx, sizeof pixel);
  return le32toh(pixel) & 0xFFFFFFu;
}

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// The filter's sheets hold nothing but black and white; those take one bit a
// pixel, a 24th of the bytes to compress. Branch-free within a row: the test
// runs over every pixel of the sheet.
bool OnlyBlackAndWhite(const SheetPixels& sheet) {
  for (int y = 0; y < sheet.height; ++y) {
    const std::uint8_t* in = SourceRow(sheet, y);
    bool rowOk = true;
    for (int x = 0; x < sheet.width; ++x, in += 4) {
      const std::uint32_t colour = Colour(in);
      rowOk &= (colour == kBlack) | (colour == kWhite);
    }
    if (!rowOk) return false;
  }
  return true;
}

// Eight pixels of one bit make scale bytes once each bit is repeated scale
// times: expansion[b] holds them for the source byte b.
using BitExpansion = png_byte[256][kMaxScale];

void MakeBitExpansion(int scale, BitExpansion& expansion) {
  for (int b = 0; b < 256; ++b) {
    for (int k = 0; k < scale; ++k) {
      png_byte out = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int source = (k * 8 + bit) / scale;  // 0 is the most significant
        out = static_cast<png_byte>(out << 1 | ((b >> (7 - source)) & 1));
      }
      expansion[b][k] = out;
    }
  }
}

// One picture row scaled across, 1 bit a pixel (1 for white), most
// significant bit first, the last byte padded with zeros. Black and white
// modules follow no pattern a branch could learn, so none depends on them.
void ScaleBilevelRow(const std::uint8_t* in, int width, int scale, const BitExpansion& expansion, png_bytep out) {
  for (int x = 0; x < width; x += 8) {
    const int count = width - x < 8 ? width - x : 8;
    unsigned packed = 0;
    for (int i = 0; i < 8; ++i) {
      const unsigned white = i < count && Colour(in + 4 * i) == kWhite ? 1u : 0u;
      packed = packed << 1 | white;
    }
    in += 4 * count;
    // The last byte of the row takes only the bytes its pixels reach.
    const int bytes = count == 8 ? scale : (count * scale + 7) / 8;
    std::memcpy(out, expansion[packed], static_cast<std::size_t>(bytes));
    out += bytes;
  }
}

// One picture row scaled across as red, green, blue.
void ScaleColourRow(const std::uint8_t* in, int width, int scale, png_bytep out) {
  for (int x = 0; x < width; ++x, in += 4) {
    for (int k = 0; k < scale; ++k, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
}

// What the library's error way must reach: plain data only, as it comes back
// by a jump past every frame in between.
struct PngJob {
  const SheetPixels* sheet;
  int scale;
  bool bilevel;
  BitExpansion expansion;
  std::vector<std::uint8_t>* bytes;  // the encoded file
  png_bytep row;
  char message[160];
  std::jmp_buf jump;
};

[[noreturn]] void PngFailed(png_structp png, png_const_charp message) {
  PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message);
  std::longjmp(job->jump, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The file is made in memory (a sheet compresses to some tens of kilobytes)
// and goes out in one piece to wherever WriteResultFile sends it.
void AppendToFile(png_structp png, png_bytep data, png_size_t length) {
  PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
  job->bytes->insert(job->bytes->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// Encodes the sheet into the job's bytes, each picture row scaled across once
// and handed to the library scale times: no scaled copy of the whole sheet.
// Returns 1, or 0 with the job's message set.
int EncodeSheet(PngJob& job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, PngFailed, PngWarning);
  if (png == nullptr) {
    std::snprintf(job.message, sizeof job.message, "not enough memory for the encoder");
    return 0;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(job.jump) != 0) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (info == nullptr) std::snprintf(job.message, sizeof job.message, "not enough memory for the encoder");
    return 0;
  }
  const SheetPixels& sheet = *job.sheet;
  const int width = sheet.width * job.scale;
  png_set_write_fn(png, &job, AppendToFile, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(sheet.height * job.scale),
               job.bilevel ? 1 : 8, job.bilevel ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Speed first. Every picture row goes out scale times: filtered "up", each
  // repeat is all zeros, which run-length matching takes at almost no cost,
  // while a symbol's data modules leave a string matcher nothing to find. On
  // sheets of symbols this is both faster and smaller than matching.
  png_set_compression_level(png, Z_BEST_SPEED);
  if (job.bilevel) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
  }
  png_write_info(png, info);
  for (int y = 0; y < sheet.height; ++y) {
    const std::uint8_t* in = SourceRow(sheet, y);
    if (job.bilevel) {
      ScaleBilevelRow(in, sheet.width, job.scale, job.expansion, job.row);
    } else {
      ScaleColourRow(in, sheet.width, job.scale, job.row);
    }
    for (int k = 0; k < job.scale; ++k) png_write_row(png, job.row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}

}  // namespace

int CheckSheetPathWritable(const std::string& path, std::string& error, ResultName name) {
  return CheckResultTarget(path, "the sheet", error, name);
}

namespace {

// Whether the sheet is a bitmap WriteSheetPng takes at scale. Returns 1, or 0
// with a message.
int CheckSheetShape(const SheetPixels& sheet, int scale, std::string& error) {
  const bool shapeOk = sheet.bits != nullptr && sheet.width > 0 && sheet.height > 0 && scale >= 1 &&
                       sheet.strideBytes >= sheet.width * 4 && sheet.width <= 65535 / scale &&
                       sheet.height <= 65535 / scale;
  if (!shapeOk) {
    error = "the sheet the filter handed over is not a usable 32-bit bitmap";
    return 0;
  }
  // A scaled sheet beyond this is no use on a screen, and its file would only
  // fill the disk.
  constexpr std::uint64_t kMaxScaledBytes = std::uint64_t{256} << 20;
  const std::uint64_t scaledBytes = std::uint64_t(sheet.width) * std::uint64_t(scale) * std::uint64_t(sheet.height) *
                                    std::uint64_t(scale) * 3u;
  if (scaledBytes > kMaxScaledBytes) {
    error = "the sheet of " + std::to_string(sheet.width) + " x " + std::to_string(sheet.height) +
            " pixels is too large at scale " + std::to_string(scale) + "; choose a smaller --scale";
    return 0;
  }
  return 1;
}

}  // namespace

int ScaleSheetToRgb(const SheetPixels& sheet, int scale, RgbPicture& picture, std::string& error) {
  picture = RgbPicture{};
  if (CheckSheetShape(sheet, scale, error) == 0) return 0;
  const std::size_t width = static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(scale);
  const std::size_t height = static_cast<std::size_t>(sheet.height) * static_cast<std::size_t>(scale);
  picture.rgb.resize(width * height * 3);
  for (int y = 0; y < sheet.height; ++y) {
    const std::size_t top = static_cast<std::size_t>(y) * static_cast<std::size_t>(scale);
    std::uint8_t* first = picture.rgb.data() + top * width * 3;
    ScaleColourRow(SourceRow(sheet, y), sheet.width, scale, first);
    for (int k = 1; k < scale; ++k) std::memcpy(first + static_cast<std::size_t>(k) * width * 3, first, width * 3);
  }
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  return 1;
}

int WriteSheetPng(const SheetPixels& sheet, int scale, const std::string& path, std::string& error,
                  ResultName name) {
  if (CheckSheetShape(sheet, scale, error) == 0) return 0;

  PngJob job{};
  job.sheet = &sheet;
  job.scale = scale;
  job.bilevel = scale <= kMaxScale && OnlyBlackAndWhite(sheet);
  if (job.bilevel) MakeBitExpansion(scale, job.expansion);
  const std::size_t scaledWidth = static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(scale);
  job.row = static_cast<png_bytep>(std::malloc(job.bilevel ? (scaledWidth + 7) / 8 : scaledWidth * 3));
  if (job.row == nullptr) {
    error = "not enough memory for a row of the sheet";
    return 0;
  }

  std::vector<std::uint8_t> bytes;
  job.bytes = &bytes;
  const int encoded = EncodeSheet(job);
  std::free(job.row);
  if (encoded == 0) {
    error = std::string("cannot encode the sheet as PNG: ") + job.message;
    return 0;
  }
  return WriteResultFile(path, bytes.data(), bytes.size(), "the sheet", error, name);
}
