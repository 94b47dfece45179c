// What a picture file is, told from its own bytes before anything is decoded:
// its format (by its signature, never by its name), the size its header
// gives, and whether its structure is whole. A file the programs do not read
// is refused by the name of its format; a size beyond the limits is refused
// before a pixel is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The formats of the table in picture_header.cpp, in its order.
enum class PictureFormat { unknown, png, jpeg, bmp, gif, tiff };

// A set of formats, one bit each.
using PictureFormats = unsigned;
constexpr PictureFormats FormatBit(PictureFormat format) { return 1u << static_cast<unsigned>(format); }
// What each program reads: brelvo-read (sheets and photos of them) and brelvo.
constexpr PictureFormats kBrelvoReadFormats =
    FormatBit(PictureFormat::png) | FormatBit(PictureFormat::jpeg) | FormatBit(PictureFormat::bmp);
constexpr PictureFormats kBrelvoFormats = kBrelvoReadFormats | FormatBit(PictureFormat::gif) | FormatBit(PictureFormat::tiff);

// JPEG takes at most 65500 pixels a side. No picture of more pixels than the
// limit can become a sheet (16 symbols carry at most 47 KB of JPEG), and the
// limit keeps a hostile header from costing gigabytes before that is found.
constexpr std::int64_t kMaxPictureSide = 65500;
constexpr std::int64_t kMaxPicturePixels = 100'000'000;
// Every scan of a progressive JPEG is a pass over the whole picture: libjpeg's
// own progression writes 10, searched ones a few dozen. TurboJPEG suggests
// 500 as a ceiling for decoders of untrusted files; ours need far fewer.
constexpr int kMaxJpegScans = 100;

struct PictureHeader {
  PictureFormat format = PictureFormat::unknown;
  std::int64_t width = 0;  // as the header gives them
  std::int64_t height = 0;
  int scans = 0;  // a JPEG's scans, counted from its markers
};

// The file's bytes, bounds-checked, as the header checks read them.
struct PictureBytes;

// One row of the table: what a format is called, how its file begins (any of
// the signatures at byte 0), the check that walks its structure and reads its
// size (a reason when it is damaged or cut short, empty when whole), the
// GdkPixbuf loader that decodes it (none for JPEG: libjpeg itself does), and
// its MIME type.
struct PictureFormatRow {
  PictureFormat format;
  const char* name;  // "PNG"
  std::string_view signatures[2];
  std::string (*checkHeader)(const PictureBytes& bytes, PictureHeader& header);
  const char* pixbufLoader;  // "png", or nullptr
  const char* mimeType;      // "image/png"
};

// Every format the programs know how to read, in the order messages list them.
std::span<const PictureFormatRow> PictureFormatTable();
// The row of a format of the table; nullptr for unknown.
const PictureFormatRow* FormatRow(PictureFormat format);
// Every format of the table.
PictureFormats EveryPictureFormat();

// "PNG", "JPEG", ...; "picture" for unknown.
const char* FormatName(PictureFormat format);

// "a PNG, JPEG or BMP file" for the set.
std::string FormatList(PictureFormats formats);

// Tells the format, reads the size and walks the file's structure: PNG chunks
// to IEND, JPEG markers and scans to EOI, BMP pixel data or RLE stream to its
// end, GIF blocks to the trailer, a TIFF's first directory. Refuses a format
// outside offered ("it is an SVG picture, not a PNG, JPEG or BMP file"), a
// size of nothing or beyond the limits, more than kMaxJpegScans scans, and a
// file cut short. Returns 1, or 0 with the reason; tooLarge tells a size
// beyond the limits from a file that cannot be read.
int CheckPictureHeader(const std::uint8_t* bytes, std::size_t size, PictureFormats offered, PictureHeader& header,
                       std::string& reason, bool& tooLarge);

// Whether width x height is beyond the limits, and the words for it:
// "20000 x 20000 pixels is too large (at most 100000000 pixels and 65500
// pixels a side)".
bool PictureTooLarge(std::int64_t width, std::int64_t height);
std::string TooLargeReason(std::int64_t width, std::int64_t height);
