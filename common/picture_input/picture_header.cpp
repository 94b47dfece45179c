/*
 * Identifies a picture by its first bytes, walks its structure without decoding pixels, and gives
 * a reason when it is refused. CheckPictureHeader drives this: RowOf finds the kFormats row with a
 * matching signature, that row's check fills in the PictureHeader and returns a problem or an
 * empty string, and the size limits are applied before the problem is reported. The checks read
 * through PictureBytes, whose integer reads do no bounds test, so the range must be established
 * first. A file that matches no row is tried against kOtherFormats, only to word the refusal.
 */
#include "common/picture_input/picture_header.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

// Bounds-checked reads of the file's bytes.
struct PictureBytes {
  // Borrowed from the caller, whose buffer must outlive this view.
  const std::uint8_t* data;
  std::size_t size;

  // Subtracts instead of adding, so that a huge count cannot wrap round: with size 10 and at 8, a
  // count of 4 is compared with the 2 bytes left. An at past the end gives false, which lets the
  // walks below step beyond the file and find out on their next test.
  bool has(std::size_t at, std::size_t count) const { return at <= size && count <= size - at; }
  // Widened to 32 unsigned bits, so that the shifts in the reads below never reach a sign bit.
  std::uint32_t u8(std::size_t at) const { return data[at]; }
  std::uint32_t be16(std::size_t at) const { return u8(at) << 8 | u8(at + 1); }
  std::uint32_t le16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
  std::uint32_t be32(std::size_t at) const { return be16(at) << 16 | be16(at + 2); }
  std::uint32_t le32(std::size_t at) const { return le16(at) | le16(at + 2) << 16; }
  // Checks the range itself, so it needs no has before it. The length comes from the view, so zero
  // bytes inside text are compared too.
  bool startsWith(std::size_t at, std::string_view text) const {
    return has(at, text.size()) && std::memcmp(data + at, text.data(), text.size()) == 0;
  }
};

namespace {

using Bytes = PictureBytes;

std::string CutShort(PictureFormat format, const char* where) {
  return std::string("the ") + FormatName(format) + " is cut short (" + where + ")";
}

// PNG: IHDR first, then chunks, each of which must lie within the file,
// until IEND.
std::string CheckPng(const Bytes& b, PictureHeader& header) {
  // 25 bytes are the whole IHDR chunk after the 8-byte signature: length 4, type 4, data 13 and
  // checksum 4. Width and height open the data, at bytes 16 and 20.
  if (!b.has(8, 25) || b.be32(8) != 13 || !b.startsWith(12, "IHDR")) return CutShort(PictureFormat::png, "no IHDR chunk");
  header.width = b.be32(16);
  header.height = b.be32(20);
  // The walk begins at IHDR again, so that its end is found like that of the chunks after it.
  std::size_t at = 8;
  for (;;) {
    if (!b.has(at, 12)) return CutShort(PictureFormat::png, "no IEND chunk");
    const std::uint32_t length = b.be32(at);
    // Besides being the format's own limit, this keeps length + 4 below from wrapping where size_t
    // has 32 bits.
    if (length > 0x7FFFFFFFu) return "the PNG is damaged (a chunk of more than 2 GiB)";
    if (!b.has(at + 8, static_cast<std::size_t>(length) + 4)) {
      return CutShort(PictureFormat::png, "a chunk runs past the end of the file");
    }
    // Whatever follows IEND is not looked at.
    if (b.startsWith(at + 4, "IEND")) return {};
    // Length, type and checksum add 12 bytes to the data: IHDR at 8 with 13 bytes of data puts the
    // next chunk at 33.
    at += 12 + static_cast<std::size_t>(length);
  }
}

// Within 0xC0 to 0xCF, three markers are not frame headers: 0xC4 (Huffman tables), 0xC8 (reserved)
// and 0xCC (arithmetic coding conditions). Taking a size from one of them would read unrelated
// bytes.
bool IsStartOfFrame(std::uint32_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// JPEG: markers from SOI; the first start of frame gives the size, and every
// start of scan is counted, its entropy-coded data skipped to the next
// marker. A file cut short is left to the decoder, whose words say it.
std::string CheckJpeg(const Bytes& b, PictureHeader& header) {
  // Just past SOI. The signature has already matched a 0xFF here.
  std::size_t at = 2;
  bool sized = false;
  while (b.has(at, 2)) {
    if (b.u8(at) != 0xFF) return "the JPEG is damaged (no marker where one must be)";
    while (b.has(at, 2) && b.u8(at + 1) == 0xFF) ++at;  // fill bytes
    // The breaks in this walk leave the verdict to the sized test at the end, so a cut file passes
    // once its frame header has been seen.
    if (!b.has(at, 2)) break;
    const std::uint32_t marker = b.u8(at + 1);
    at += 2;
    if (marker == 0xD9) break;                                 // EOI
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (!b.has(at, 2)) break;
    const std::uint32_t length = b.be16(at);
    // The length counts its own two bytes, so anything below 2 is impossible.
    if (length < 2) return "the JPEG is damaged (a marker segment of length " + std::to_string(length) + ")";
    // From the length field: two bytes of length, one of sample precision, then height before
    // width, which makes 7 bytes in all.
    if (IsStartOfFrame(marker) && !sized && b.has(at, 7)) {
      header.height = b.be16(at + 3);
      header.width = b.be16(at + 5);
      sized = true;
    }
    // at stands on the length field, so adding the length lands on the next marker, or on the
    // entropy-coded data after a start of scan.
    at += length;
    if (marker == 0xDA) {
      // Counts from the zero that CheckPictureHeader's reset gives, and stops at the first scan
      // over the limit without walking the rest.
      if (++header.scans > kMaxJpegScans) {
        return "the JPEG has more than " + std::to_string(kMaxJpegScans) + " scans";
      }
      // Entropy-coded data: a 0xFF is followed by 0 (a stuffed byte), a
      // restart marker, or the next marker.
      while (b.has(at, 2)) {
        // Stops on the 0xFF itself, because the outer loop expects at to point there. A pair of
        // 0xFF bytes also stops it, and the outer loop then skips them as fill.
        if (b.u8(at) == 0xFF && b.u8(at + 1) != 0 && !(b.u8(at + 1) >= 0xD0 && b.u8(at + 1) <= 0xD7)) break;
        ++at;
      }
    }
  }
  if (!sized) return CutShort(PictureFormat::jpeg, "no frame header before the end");
  return {};
}

// The bytes an RLE stream of a BMP takes until its end-of-bitmap code, or 0
// when the file ends first.
bool RleReachesItsEnd(const Bytes& b, std::size_t at, bool fourBit) {
  // Pixels are not counted or checked against the width; only the presence of the end code
  // matters. An offset past the end of the file fails here at once.
  while (b.has(at, 2)) {
    const std::uint32_t count = b.u8(at);
    const std::uint32_t code = b.u8(at + 1);
    at += 2;
    if (count != 0) continue;  // a run: count pixels of one value
    if (code == 1) return true;  // end of bitmap
    if (code == 0) continue;     // end of line
    if (code == 2) {             // a move by two bytes
      at += 2;
      continue;
    }
    // code pixels as they are, padded to a 16-bit boundary.
    const std::size_t bytes = fourBit ? (code + 1) / 2 : code;
    // An odd byte count is rounded up to even: 5 pixels of 4 bits take 3 bytes and move at by 4,
    // and 4 pixels of 8 bits take 4 and move it by 4.
    at += (bytes + 1) & ~std::size_t{1};
  }
  return false;
}

// BMP: the size from the info header (a negative height is a top-down
// picture); the pixels or the RLE stream must all be in the file.
std::string CheckBmp(const Bytes& b, PictureHeader& header) {
  // 14 bytes of file header and the 12 of the smallest info header.
  if (!b.has(0, 26)) return CutShort(PictureFormat::bmp, "no info header");
  const std::uint32_t offset = b.le32(10);
  const std::uint32_t infoSize = b.le32(14);
  std::uint32_t bitsPerPixel = 0;
  std::uint32_t compression = 0;
  // The old 12-byte header has 16-bit unsigned sizes and no compression field, so compression
  // stays 0.
  if (infoSize == 12) {
    header.width = b.le16(18);
    header.height = b.le16(20);
    bitsPerPixel = b.le16(24);
  } else if (infoSize >= 40 && b.has(14, 40)) {
    // Read as signed: a negative width stays negative and is refused by CheckPictureHeader.
    header.width = static_cast<std::int32_t>(b.le32(18));
    const std::int32_t height = static_cast<std::int32_t>(b.le32(22));
    // Widened before the sign is changed, since -2147483648 has no positive counterpart in 32
    // bits.
    header.height = height < 0 ? -static_cast<std::int64_t>(height) : height;
    bitsPerPixel = b.le16(28);
    compression = b.le32(30);
  } else {
    return "the BMP is damaged (an info header of " + std::to_string(infoSize) + " bytes)";
  }
  // CheckPictureHeader refuses these sizes in its own words. Leaving here also keeps the sums
  // below to positive sizes within the limits.
  if (header.width <= 0 || header.height <= 0 || PictureTooLarge(header.width, header.height)) return {};
  if (compression == 1 || compression == 2) {
    // Compression 1 is RLE with 8 bits a pixel, 2 with 4 bits.
    if (!RleReachesItsEnd(b, offset, compression == 2)) return CutShort(PictureFormat::bmp, "its RLE pixels stop early");
    return {};
  }
  // 3 and 6 describe pixels by bit masks but store them uncompressed, so the size sum below holds
  // for them as for 0.
  if (compression != 0 && compression != 3 && compression != 6) {
    return "the BMP's pixels are compressed in a way that is not read (compression " + std::to_string(compression) + ")";
  }
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
      bitsPerPixel != 32) {
    return "the BMP is damaged (" + std::to_string(bitsPerPixel) + " bits a pixel)";
  }
  // Each row is padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
  // is 3, so the row takes 12 bytes.
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(header.width) * bitsPerPixel + 31) / 32 * 4;
  const std::uint64_t needed = rowBytes * static_cast<std::uint64_t>(header.height);
  // The offset is tested first, so that the subtraction cannot wrap below zero.
  if (offset > b.size || needed > b.size - offset) {
    return "the BMP is cut short (its pixels need " + std::to_string(needed) + " bytes from byte " +
           std::to_string(offset) + ", the file has " + std::to_string(b.size) + ")";
  }
  return {};
}

// Skips GIF sub-blocks from at to their terminator; false when the file ends first.
bool SkipSubBlocks(const Bytes& b, std::size_t& at) {
  while (b.has(at, 1)) {
    const std::uint32_t length = b.u8(at);
    // One byte of length and then the data. The terminator is a length of 0, so at ends just after
    // it.
    at += 1 + length;
    if (length == 0) return true;
  }
  return false;
}

// GIF: the logical screen and every frame, each frame's data to its
// terminator, and the trailer. A frame reaching past the screen counts.
std::string CheckGif(const Bytes& b, PictureHeader& header) {
  if (!b.has(0, 13)) return CutShort(PictureFormat::gif, "no screen descriptor");
  header.width = b.le16(6);
  header.height = b.le16(8);
  std::size_t at = 13;
  // The low three bits n stand for 2^(n+1) colours of 3 bytes: n = 7 gives 3 << 8, or 768 bytes
  // for 256 colours.
  if (b.u8(10) & 0x80) at += 3u << ((b.u8(10) & 0x07) + 1);
  bool frames = false;
  while (b.has(at, 1)) {
    const std::uint32_t block = b.u8(at);
    // The trailer ends the walk, and bytes after it are ignored. Extensions alone do not make a
    // picture.
    if (block == 0x3B) return frames ? std::string() : "the GIF holds no picture";
    if (block == 0x21) {
      // The introducer and the label byte; the rest of an extension is sub-blocks.
      at += 2;
      if (!SkipSubBlocks(b, at)) break;
    } else if (block == 0x2C) {
      if (!b.has(at, 10)) break;
      // The left edge plus the frame's width: on a screen 100 wide, a frame at 90 that is 20 wide
      // makes the width 110. The size limits thus apply to the furthest reach of the frames.
      header.width = std::max<std::int64_t>(header.width, b.le16(at + 1) + b.le16(at + 5));
      header.height = std::max<std::int64_t>(header.height, b.le16(at + 3) + b.le16(at + 7));
      const std::uint32_t flags = b.u8(at + 9);
      at += 10;
      if (flags & 0x80) at += 3u << ((flags & 0x07) + 1);
      at += 1;  // the code size
      if (!SkipSubBlocks(b, at)) break;
      // Set only once the frame's data has reached its terminator.
      frames = true;
    } else {
      return "the GIF is damaged (a block of kind " + std::to_string(block) + ")";
    }
  }
  return CutShort(PictureFormat::gif, "no trailer");
}

// TIFF: the size from the first image directory's width and length entries.
std::string CheckTiff(const Bytes& b, PictureHeader& header) {
  // Byte 0 exists because RowOf has already matched a four-byte signature. 'I' means
  // little-endian, and the other signature begins with 'M'.
  const bool little = b.u8(0) == 'I';
  const auto u16 = [&](std::size_t at) { return little ? b.le16(at) : b.be16(at); };
  const auto u32 = [&](std::size_t at) { return little ? b.le32(at) : b.be32(at); };
  if (!b.has(0, 8)) return CutShort(PictureFormat::tiff, "no header");
  const std::size_t directory = u32(4);
  if (!b.has(directory, 2)) return CutShort(PictureFormat::tiff, "no image directory");
  const std::uint32_t entries = u16(directory);
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Entries of 12 bytes follow the two-byte count: tag 2, type 2, count 4, value 4.
    const std::size_t entry = directory + 2 + 12 * static_cast<std::size_t>(i);
    if (!b.has(entry, 12)) return CutShort(PictureFormat::tiff, "its image directory stops early");
    const std::uint32_t tag = u16(entry);
    const std::uint32_t type = u16(entry + 2);
    if (tag != 256 && tag != 257) continue;
    // Type 3 is a 16-bit value and 4 a 32-bit one. The short sits in the first two bytes of the
    // value field in either byte order, so it is read at the same place. Any other type gives 0,
    // which CheckPictureHeader refuses, as it does a size whose entry is absent.
    const std::int64_t value = type == 3 ? u16(entry + 8) : type == 4 ? u32(entry + 8) : 0;
    (tag == 256 ? header.width : header.height) = value;
  }
  return {};
}

// Formats the programs never read, named so that the refusal says what the
// file is. A TGA's footer goes before the icons: an uncompressed true-colour
// TGA begins with the same four bytes as a CUR cursor.
struct OtherFormat {
  // Carries its own article, because Refusal puts it straight after "it is ".
  const char* words;  // "an ICO icon"
  bool (*recognise)(const Bytes& b);
};

// 'P', a digit from 1 to 7 and white space. Without the third byte, ordinary text such as "P2P"
// would pass.
bool IsPnm(const Bytes& b) {
  return b.has(0, 3) && b.u8(0) == 'P' && b.u8(1) >= '1' && b.u8(1) <= '7' &&
         (b.u8(2) == '\n' || b.u8(2) == ' ' || b.u8(2) == '\r' || b.u8(2) == '\t');
}

// An SVG may open with an XML declaration or comments, so the tag is searched for in the first
// 1024 bytes instead of at a fixed place.
bool IsSvg(const Bytes& b) {
  const std::size_t lookAt = b.size < 1024 ? b.size : 1024;
  return std::string_view(reinterpret_cast<const char*>(b.data), lookAt).find("<svg") != std::string_view::npos;
}

// The first match wins, so order matters: the search for "<svg" comes last, after the tests at
// fixed places. Signatures with zero bytes need the sv suffix, since a view made from a plain
// literal would end at the first zero.
constexpr OtherFormat kOtherFormats[] = {
    {"a TGA picture",
     [](const Bytes& b) { return b.size >= 18 && std::memcmp(b.data + b.size - 18, "TRUEVISION-XFILE.", 17) == 0; }},
    {"an ICO icon", [](const Bytes& b) { return b.startsWith(0, "\0\0\1\0"sv); }},
    {"a CUR cursor", [](const Bytes& b) { return b.startsWith(0, "\0\0\2\0"sv); }},
    {"a WebP picture", [](const Bytes& b) { return b.startsWith(0, "RIFF") && b.startsWith(8, "WEBP"); }},
    {"an ANI cursor", [](const Bytes& b) { return b.startsWith(0, "RIFF") && b.startsWith(8, "ACON"); }},
    {"an XPM picture", [](const Bytes& b) { return b.startsWith(0, "/* XPM */"); }},
    {"an XBM picture", [](const Bytes& b) { return b.startsWith(0, "#define "); }},
    {"an ICNS icon", [](const Bytes& b) { return b.startsWith(0, "icns"); }},
    {"an AVIF or HEIF picture",
     [](const Bytes& b) { return b.startsWith(4, "ftypavif") || b.startsWith(4, "ftypheic") || b.startsWith(4, "ftypmif1"); }},
    {"a JPEG 2000 picture", [](const Bytes& b) { return b.startsWith(0, "\0\0\0\x0CjP  "sv); }},
    {"a JPEG XL picture", [](const Bytes& b) { return b.startsWith(0, "\xFF\x0A") || b.startsWith(0, "\0\0\0\x0CJXL "sv); }},
    {"a QuickTime picture",
     [](const Bytes& b) { return b.startsWith(4, "idsc") || b.startsWith(4, "iicc") || b.startsWith(4, "idat"); }},
    {"a PNM picture", IsPnm},
    {"an SVG picture", IsSvg},
};

// Null when nothing is recognised; Refusal then names only the formats wanted.
const char* OtherFormatWords(const Bytes& b) {
  for (const OtherFormat& other : kOtherFormats) {
    if (other.recognise(b)) return other.words;
  }
  return nullptr;
}

// One row ties a format to its name, signatures, check function and GdkPixbuf loader name. JPEG
// has no loader name because DecodePictureBytes sends it to libjpeg. The lookups, lists and masks
// below are built from these rows.
constexpr PictureFormatRow kFormats[] = {
    {PictureFormat::png, "PNG", {"\x89PNG\r\n\x1A\n"sv}, CheckPng, "png", "image/png"},
    {PictureFormat::jpeg, "JPEG", {"\xFF\xD8\xFF"sv}, CheckJpeg, nullptr, "image/jpeg"},
    {PictureFormat::bmp, "BMP", {"BM"sv}, CheckBmp, "bmp", "image/bmp"},
    {PictureFormat::gif, "GIF", {"GIF87a"sv, "GIF89a"sv}, CheckGif, "gif", "image/gif"},
    {PictureFormat::tiff, "TIFF", {"II*\0"sv, "MM\0*"sv}, CheckTiff, "tiff", "image/tiff"},
};
// The enum names the rows by their place.
constexpr bool RowsInEnumOrder() {
  for (std::size_t i = 0; i < std::size(kFormats); ++i) {
    // Row 0 must hold the value 1, row 1 the value 2 and so on, so the value 0 has no row. A row
    // out of place stops the build.
    if (static_cast<std::size_t>(kFormats[i].format) != i + 1) return false;
  }
  return true;
}
static_assert(RowsInEnumOrder());

const PictureFormatRow* RowOf(const Bytes& b) {
  for (const PictureFormatRow& row : kFormats) {
    for (const std::string_view signature : row.signatures) {
      // A format with one signature may leave an empty place, which must be skipped: startsWith is
      // true of an empty text for any file.
      if (!signature.empty() && b.startsWith(0, signature)) return &row;
    }
  }
  return nullptr;
}

// A non-null row means a format that is known but not offered: "it is a GIF picture, not a PNG or
// JPEG file". A null row leads to the other formats, and failing those just "not a PNG or JPEG
// file".
std::string Refusal(const Bytes& b, const PictureFormatRow* row, PictureFormats offered) {
  const std::string notOffered = "not " + FormatList(offered);
  if (row != nullptr) return std::string("it is a ") + row->name + " picture, " + notOffered;
  const char* other = OtherFormatWords(b);
  return other != nullptr ? std::string("it is ") + other + ", " + notOffered : notOffered;
}

}  // namespace

// The table is a constant with static storage, so the span and the pointers from FormatRow stay
// valid for the whole run.
std::span<const PictureFormatRow> PictureFormatTable() { return kFormats; }

// Null for a value without a row, so callers must test the result.
const PictureFormatRow* FormatRow(PictureFormat format) {
  for (const PictureFormatRow& row : kFormats) {
    if (row.format == format) return &row;
  }
  return nullptr;
}

PictureFormats EveryPictureFormat() {
  PictureFormats formats = 0;
  for (const PictureFormatRow& row : kFormats) formats |= FormatBit(row.format);
  return formats;
}

// Falls back to a plain word, so that messages can be built for a format without a row.
const char* FormatName(PictureFormat format) {
  const PictureFormatRow* row = FormatRow(format);
  return row != nullptr ? row->name : "picture";
}

std::string FormatList(PictureFormats formats) {
  std::vector<const char*> names;
  for (const PictureFormatRow& row : kFormats) {
    if (formats & FormatBit(row.format)) names.push_back(row.name);
  }
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last name is joined by "or" and those between by commas: three names give "a PNG, JPEG
    // or BMP file", two "a PNG or JPEG file", one "a PNG file".
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
  }
  return "a " + list + " file";
}

bool PictureTooLarge(std::int64_t width, std::int64_t height) {
  // The side tests come first, so the product is formed only from sides within the limit. Two
  // sides near 4 billion, which a PNG header can claim, would overflow a signed 64-bit product.
  return width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels;
}

std::string TooLargeReason(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels is too large (at most " +
         std::to_string(kMaxPicturePixels) + " pixels and " + std::to_string(kMaxPictureSide) + " pixels a side)";
}

int CheckPictureHeader(const std::uint8_t* bytes, std::size_t size, PictureFormats offered, PictureHeader& header,
                       std::string& reason, bool& tooLarge) {
  // The checks build on this reset: scans are counted up from it, and a size not found stays as it
  // was set here.
  header = PictureHeader{};
  tooLarge = false;
  const Bytes b{bytes, size};
  const PictureFormatRow* row = RowOf(b);
  // Set before the refusal, so the caller learns the format even when it is not offered.
  if (row != nullptr) header.format = row->format;
  if (row == nullptr || (offered & FormatBit(row->format)) == 0) {
    reason = Refusal(b, row, offered);
    return 0;
  }
  const std::string problem = row->checkHeader(b, header);
  // A size from the header, even from a file found damaged after it.
  if (header.width > 0 && header.height > 0 && PictureTooLarge(header.width, header.height)) {
    // Given ahead of the problem, because a check may stop early on an oversized picture, as
    // CheckBmp does, and return no problem at all.
    reason = TooLargeReason(header.width, header.height);
    tooLarge = true;
    return 0;
  }
  if (!problem.empty()) {
    reason = problem;
    return 0;
  }
  // Reached when a check found no fault in the structure but the size is zero or negative, such as
  // a TIFF directory without a width entry.
  if (header.width <= 0 || header.height <= 0) {
    reason = std::string("the ") + FormatName(header.format) + "'s header gives it " + std::to_string(header.width) +
             " x " + std::to_string(header.height) + " pixels: a picture has at least one pixel a side";
    return 0;
  }
  return 1;
}
