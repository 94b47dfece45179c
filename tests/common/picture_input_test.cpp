// Pictures told from their own bytes before anything is decoded, then decoded
// once: a table of files and what their header check says, the decoded pixels
// against GdkPixbuf's own as the oracle, and the damage and limits that the
// one decode finds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>

#include "common/picture_input/picture_decode.h"
#include "common/picture_input/picture_file.h"
#include "common/picture_input/picture_header.h"
#include "support/scratch_directory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives a repeatable test pattern that differs between neighbouring columns, rows and channels, so
// a shifted row or swapped channels change the pixels. The sum wraps at 256: x 5, y 4, c 2 gives
// 185 + 44 + 160 = 389, kept as 133.
std::uint8_t Channel(int x, int y, int c) { return static_cast<std::uint8_t>((x * 37 + y * 11 + c * 80) & 0xFF); }

// A picture saved by GdkPixbuf in type, with alpha when asked.
Bytes Saved(const char* type, int width, int height, bool alpha = false) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows are reached by the rowstride, since GdkPixbuf pads them: 3 RGB pixels are 9 bytes but
      // the next row starts at byte 12.
      guint8* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * channels;
      // Alpha changes by column only and wraps like the colours: 0, 60, 120, 180, 240, then 300 as
      // 44.
      for (int c = 0; c < channels; ++c) p[c] = c == 3 ? static_cast<guint8>(x * 60) : Channel(x, y, c);
    }
  }
  gchar* buffer = nullptr;
  gsize length = 0;
  // A failed save marks the test as failed but does not stop it; the caller then gets an empty
  // vector.
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, type, nullptr, nullptr)) << type;
  Bytes bytes(buffer, buffer + length);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

// A 1 by 1 GIF with one pure red pixel, and one whose screen claims 65535 a side.
Bytes Gif(std::uint8_t sideLow = 1, std::uint8_t sideHigh = 0) {
  // The same two bytes, low one first, serve as width and height: 1 and 0 make 1, 0xFF and 0xFF
  // make 65535.
  return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, sideLow, sideHigh, sideLow, sideHigh, 0x80, 0x00, 0x00, 0xFF, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02,
          0x02, 0x44, 0x01, 0x00, 0x3B};
}

// The manager has to stay the first member: libjpeg hands back only a pointer to it, and
// JpegSinkError casts that pointer to the whole sink.
struct JpegSink {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit never returns, and its default one ends the process, so control
// goes back to the setjmp in LibraryJpeg.
void JpegSinkError(j_common_ptr library) { std::longjmp(reinterpret_cast<JpegSink*>(library->err)->jump, 1); }

// A JPEG from libjpeg: components 1, 3 (RGB) or 4 (CMYK, with the Adobe
// marker); with bands > 0, progressive with one DC scan and, for every
// component, one scan for each of the first bands AC coefficients and one
// for the rest: 1 + components * (bands + 1) scans.
Bytes LibraryJpeg(int width, int height, int components, int bands) {
  jpeg_compress_struct library{};
  JpegSink sink{};
  // jpeg_std_error fills in every handler, so error_exit can be replaced only after it; both come
  // before jpeg_create_compress, which can already report an error.
  library.err = jpeg_std_error(&sink.manager);
  sink.manager.error_exit = JpegSinkError;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  std::vector<jpeg_scan_info> scans;
  // Set before the first library call that can fail, because JpegSinkError needs a place to jump
  // to. An empty result tells the caller that no JPEG was made.
  if (setjmp(sink.jump) != 0) {
    jpeg_destroy_compress(&library);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&library);
  // With a null buffer the library allocates its own and enlarges it as needed. The pointer and
  // length are final only after jpeg_finish_compress, and the memory is then the caller's to free.
  jpeg_mem_dest(&library, &buffer, &length);
  library.image_width = static_cast<JDIMENSION>(width);
  library.image_height = static_cast<JDIMENSION>(height);
  library.input_components = components;
  // The input colour space has to be known before jpeg_set_defaults, which derives the file's
  // colour space, sampling and markers from it.
  library.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&library);
  jpeg_set_quality(&library, 85, TRUE);
  // Bands may be at most 62, as the last scan of a component starts at bands + 1 and coefficients
  // end at 63. With 62 bands, one component gives 1 + 63 = 64 scans and three give 1 + 3 * 63 =
  // 190.
  if (bands > 0) {
    // The zeroed Ss, Se, Ah and Al select coefficient 0 alone at full precision. Only such a DC
    // scan may hold several components in a progressive JPEG.
    jpeg_scan_info dc{};
    dc.comps_in_scan = components;
    for (int c = 0; c < components; ++c) dc.component_index[c] = c;
    scans.push_back(dc);
    for (int c = 0; c < components; ++c) {
      for (int band = 1; band <= bands + 1; ++band) {
        // An AC scan must hold exactly one component. With bands 5 the ranges are 1-1, 2-2, 3-3,
        // 4-4, 5-5 and then 6-63, so each coefficient is sent once.
        jpeg_scan_info ac{};
        ac.comps_in_scan = 1;
        ac.component_index[0] = c;
        ac.Ss = band;
        ac.Se = band <= bands ? band : 63;
        scans.push_back(ac);
      }
    }
    // The library keeps this pointer rather than a copy, so it is taken once the vector has
    // stopped growing, and the vector has to live until compression ends.
    library.scan_info = scans.data();
    library.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&library, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width * components));
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop and chooses the
  // pattern's row.
  while (library.next_scanline < library.image_height) {
    const int y = static_cast<int>(library.next_scanline);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) row[static_cast<std::size_t>(x * components + c)] = Channel(x, y, c);
    }
    JSAMPROW rows = row.data();
    jpeg_write_scanlines(&library, &rows, 1);
  }
  jpeg_finish_compress(&library);
  jpeg_destroy_compress(&library);
  Bytes bytes(buffer, buffer + length);
  std::free(buffer);
  return bytes;
}

// Overwrites four bytes in a copy, highest byte first, so the caller's file stays whole for other
// cases: 26000 is written as 00 00 65 90. The four bytes must lie inside the file, and a PNG
// chunk's checksum is left as it was.
Bytes WithBigEndian(Bytes bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  return bytes;
}

// Keeps the first bytes of a copy; keep must not exceed the size, or resize would add zeros
// instead of cutting.
Bytes Cut(Bytes bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// Copies by the string's length, not up to a zero byte, so binary headers pass through whole.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct HeaderCase {
  const char* name;
  Bytes bytes;
  PictureFormats offered;
  // Only the start of the message is compared, so a case may leave out its tail.
  std::string reason;  // empty: accepted
  // A width of 0 means that the size in the header is not compared.
  std::int64_t width, height;
};

// A TGA of one true-colour pixel with the footer of its second version.
Bytes Tga() {
  // The lengths are given outright because a plain literal would end at its first zero byte, here
  // the very first one.
  const std::string header("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0", 18);
  const std::string pixel = "\x0A\x14\x1E";
  const std::string noAreas(8, '\0');  // no extension area, no developer directory
  return Text(header + pixel + noAreas + std::string("TRUEVISION-XFILE.\0", 18));
}

TEST(PictureHeader, EachFileIsToldFromItsOwnBytesBeforeAnythingIsDecoded) {
  const Bytes png = Saved("png", 3, 2);
  const Bytes bmp = Saved("bmp", 3, 2);
  const Bytes jpeg = Saved("jpeg", 64, 48);
  // Built from the same list the program prints, so these expectations follow a change in the
  // offered formats.
  const std::string notBrelvo = "not " + FormatList(kBrelvoFormats);
  const std::string notBrelvoRead = "not " + FormatList(kBrelvoReadFormats);
  // A PNG's width is at byte 16 and its height at 20, after 8 bytes of signature, 4 of length and
  // 4 of type; its IEND chunk is the last 12 bytes. A 3 by 2 BMP row takes 9 bytes padded to 12,
  // so two rows need 24.
  const std::vector<HeaderCase> cases = {
      {"png", png, kBrelvoReadFormats, "", 3, 2},
      {"png of 0 x 0", WithBigEndian(WithBigEndian(png, 16, 0), 20, 0), kBrelvoReadFormats,
       "the PNG's header gives it 0 x 0 pixels: a picture has at least one pixel a side", 0, 0},
      {"png without IEND", Cut(png, png.size() - 12), kBrelvoReadFormats, "the PNG is cut short (no IEND chunk)", 3, 2},
      {"png cut in a chunk", Cut(png, png.size() / 2), kBrelvoReadFormats,
       "the PNG is cut short (a chunk runs past the end of the file)", 3, 2},
      {"png of 26000 x 26000", WithBigEndian(WithBigEndian(png, 16, 26000), 20, 26000), kBrelvoReadFormats,
       "26000 x 26000 pixels is too large (at most 100000000 pixels and 65500 pixels a side)", 26000, 26000},
      {"png 65501 wide", WithBigEndian(png, 16, 65501), kBrelvoReadFormats, "65501 x 2 pixels is too large", 65501, 2},
      {"jpeg", jpeg, kBrelvoReadFormats, "", 64, 48},
      {"jpeg of 64 scans", LibraryJpeg(16, 16, 1, 62), kBrelvoReadFormats, "", 16, 16},
      {"jpeg of 190 scans", LibraryJpeg(16, 16, 3, 62), kBrelvoReadFormats, "the JPEG has more than 100 scans", 16, 16},
      {"jpeg cut before its frame", Cut(jpeg, 30), kBrelvoReadFormats, "the JPEG is cut short (no frame header", 0, 0},
      {"bmp", bmp, kBrelvoReadFormats, "", 3, 2},
      {"bmp cut", Cut(bmp, bmp.size() - 3), kBrelvoReadFormats, "the BMP is cut short (its pixels need 24 bytes from byte",
       3, 2},
      {"gif", Gif(), kBrelvoFormats, "", 1, 1},
      {"gif cut", Cut(Gif(), Gif().size() - 3), kBrelvoFormats, "the GIF is cut short (no trailer)", 1, 1},
      {"gif of 65535 a side", Gif(0xFF, 0xFF), kBrelvoFormats, "65535 x 65535 pixels is too large", 65535, 65535},
      {"gif to brelvo-read", Gif(), kBrelvoReadFormats, "it is a GIF picture, " + notBrelvoRead, 0, 0},
      {"tiff", Saved("tiff", 3, 2), kBrelvoFormats, "", 3, 2},
      {"tiff to brelvo-read", Saved("tiff", 3, 2), kBrelvoReadFormats, "it is a TIFF picture, " + notBrelvoRead, 0, 0},
      {"svg", Text("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>"),
       kBrelvoFormats, "it is an SVG picture, " + notBrelvo, 0, 0},
      {"ico", Saved("ico", 16, 16, true), kBrelvoReadFormats, "it is an ICO icon, " + notBrelvoRead, 0, 0},
      {"webp", Text(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), kBrelvoReadFormats, "it is a WebP picture", 0, 0},
      {"xpm", Text("/* XPM */\nstatic char *x[] = {\"1 1 1 1\"};"), kBrelvoReadFormats, "it is an XPM picture", 0, 0},
      {"pnm", Text("P6\n1 1\n255\nabc"), kBrelvoReadFormats, "it is a PNM picture", 0, 0},
      {"tga", Tga(), kBrelvoFormats, "it is a TGA picture, " + notBrelvo, 0, 0},
      {"cur", Text(std::string("\0\0\2\0\1\0\x10\x10\0\0", 10)), kBrelvoFormats, "it is a CUR cursor, " + notBrelvo, 0, 0},
      {"text", Text("hello\n"), kBrelvoFormats, notBrelvo, 0, 0},
      {"nothing", {}, kBrelvoReadFormats, notBrelvoRead, 0, 0},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Catches a helper that failed and returned no bytes, which would otherwise be tested as an
    // empty file.
    ASSERT_FALSE(c.bytes.empty() && std::string(c.name) != "nothing");
    PictureHeader header;
    std::string reason;
    bool tooLarge = false;
    const int accepted = CheckPictureHeader(c.bytes.data(), c.bytes.size(), c.offered, header, reason, tooLarge);
    if (c.reason.empty()) {
      EXPECT_EQ(accepted, 1) << reason;
    } else {
      EXPECT_EQ(accepted, 0);
      EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
      // The flag has to agree with the words: set for too many pixels or too long a side, but not
      // for too many scans or a cut file.
      EXPECT_EQ(tooLarge, c.reason.find("too large") != std::string::npos);
    }
    // The size is checked for refused files too: a PNG without its end still reports 3 x 2.
    if (c.width != 0) {
      EXPECT_EQ(header.width, c.width);
      EXPECT_EQ(header.height, c.height);
    }
  }
}

// Every row of the format table, as a new one would be: its signatures tell
// it (refused by its name where it is not offered), and GdkPixbuf has the
// loader it names, which decodes files of its MIME type.
TEST(PictureFormats, EveryRowIsToldByItsSignaturesAndHasItsLoader) {
  GSList* installed = gdk_pixbuf_get_formats();
  for (const PictureFormatRow& row : PictureFormatTable()) {
    SCOPED_TRACE(row.name);
    // Compares addresses, so the lookup must return the table's own row, and two rows with one
    // format would fail here.
    EXPECT_EQ(FormatRow(row.format), &row);
    EXPECT_STREQ(FormatName(row.format), row.name);
    EXPECT_EQ(std::string(row.mimeType).rfind("image/", 0), 0u);
    // Offering everything except this format makes the check recognise the file and then refuse it
    // by name, without needing a valid picture behind the signature.
    const PictureFormats others = EveryPictureFormat() & ~FormatBit(row.format);
    ASSERT_FALSE(row.signatures[0].empty());
    for (const std::string_view signature : row.signatures) {
      // Unused signature slots are empty; the assertion above makes sure that the first one is
      // not.
      if (signature.empty()) continue;
      Bytes bytes(signature.begin(), signature.end());
      bytes.resize(bytes.size() + 64, 0);
      PictureHeader header;
      std::string reason;
      bool tooLarge = false;
      EXPECT_EQ(CheckPictureHeader(bytes.data(), bytes.size(), others, header, reason, tooLarge), 0);
      EXPECT_EQ(header.format, row.format);
      // The article is fixed, so a row whose message says "an" would not match.
      EXPECT_EQ(reason, std::string("it is a ") + row.name + " picture, not " + FormatList(others));
    }
    // A row without a loader name has nothing to look up in GdkPixbuf.
    if (row.pixbufLoader == nullptr) continue;
    bool found = false;
    for (GSList* item = installed; item != nullptr; item = item->next) {
      auto* format = static_cast<GdkPixbufFormat*>(item->data);
      gchar* name = gdk_pixbuf_format_get_name(format);
      if (std::string(name) == row.pixbufLoader) {
        gchar** types = gdk_pixbuf_format_get_mime_types(format);
        // One loader must match both the name and the MIME type; a match on different loaders does
        // not count.
        for (gchar** type = types; *type != nullptr; ++type) found = found || std::string(*type) == row.mimeType;
        g_strfreev(types);
      }
      g_free(name);
    }
    EXPECT_TRUE(found) << "no installed loader " << row.pixbufLoader << " for " << row.mimeType;
  }
  // Frees the list alone, as the formats in it belong to GdkPixbuf.
  g_slist_free(installed);
  EXPECT_EQ(FormatList(FormatBit(PictureFormat::png)), "a PNG file");
}

// Collects what a decoder delivers through the two callbacks below, in one layout, so that results
// from different decoders can be compared byte for byte.
struct Decoded {
  int begun = 0;
  int width = 0;
  int height = 0;
  Bytes rgba;  // 4 bytes a pixel, alpha 255 where the file has none
};

void DecodedBegin(void* context, int width, int height) {
  Decoded& d = *static_cast<Decoded*>(context);
  ++d.begun;
  d.width = width;
  d.height = height;
  // Zeroes every pixel, alpha included, so a row that is never delivered differs from an opaque
  // expected one. The casts keep the product out of int.
  d.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

void DecodedRow(void* context, int y, const std::uint8_t* pixels, int channels) {
  Decoded& d = *static_cast<Decoded*>(context);
  for (int x = 0; x < d.width; ++x) {
    for (int c = 0; c < 4; ++c) {
      // Expects 3 or 4 channels; with 3 the alpha becomes 255. At width 7, the pixel x 2, y 1
      // starts at (7 + 2) * 4 = byte 36.
      d.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width) + static_cast<std::size_t>(x)) * 4 +
             static_cast<std::size_t>(c)] = c < channels ? pixels[x * channels + c] : 255;
    }
  }
}

// Runs both steps in order: the header check fills the header that the decode relies on, and a
// refusal there returns 0 with its reason before any callback.
int Decode(const Bytes& bytes, PictureFormats offered, Decoded& decoded, std::string& reason) {
  PictureHeader header;
  bool tooLarge = false;
  if (CheckPictureHeader(bytes.data(), bytes.size(), offered, header, reason, tooLarge) == 0) return 0;
  return DecodePictureBytes(bytes.data(), bytes.size(), header, PictureRows{&decoded, DecodedBegin, DecodedRow}, reason,
                            tooLarge);
}

// GdkPixbuf's generic loader, guessing the format itself: the oracle.
Decoded Oracle(const Bytes& bytes) {
  Decoded decoded;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
  // Closing tells the loader that no more data comes, so the picture is complete only after it.
  // Errors are ignored here: without a pixbuf the width stays 0, which the caller asserts against.
  gdk_pixbuf_loader_close(loader, nullptr);
  if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
    DecodedBegin(&decoded, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
    for (int y = 0; y < decoded.height; ++y) {
      DecodedRow(&decoded, y, gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf),
                 gdk_pixbuf_get_n_channels(pixbuf));
    }
  }
  // The pixbuf is borrowed from the loader, so the loader is released only after the rows are
  // copied.
  g_object_unref(loader);
  return decoded;
}

TEST(PictureDecode, EveryFormatGivesTheSamePixelsAsGdkPixbuf) {
  // The sizes are odd on purpose of coverage: 7 RGB pixels make 21 bytes, which need row padding,
  // and 33 x 17 does not fill whole 8 by 8 JPEG blocks.
  const std::vector<std::pair<const char*, Bytes>> files = {
      {"png", Saved("png", 7, 5)},          {"png with alpha", Saved("png", 7, 5, true)},
      {"bmp", Saved("bmp", 7, 5)},          {"tiff", Saved("tiff", 7, 5)},
      {"gif", Gif()},                       {"jpeg", Saved("jpeg", 33, 17)},
      {"progressive jpeg", LibraryJpeg(33, 17, 3, 5)}, {"grey jpeg", LibraryJpeg(33, 17, 1, 0)},
      {"cmyk jpeg", LibraryJpeg(33, 17, 4, 0)},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    Decoded decoded;
    std::string reason;
    ASSERT_EQ(Decode(bytes, kBrelvoFormats, decoded, reason), 1) << reason;
    const Decoded expected = Oracle(bytes);
    ASSERT_GT(expected.width, 0);
    EXPECT_EQ(decoded.begun, 1);
    EXPECT_EQ(decoded.width, expected.width);
    EXPECT_EQ(decoded.height, expected.height);
    EXPECT_TRUE(decoded.rgba == expected.rgba);
  }
}

// The one decode gives the verdict: a JPEG the library warns about is refused
// with its words, and a progressive one stops at the scan past the limit
// before any row (the header check counts the same scans first).
TEST(PictureDecode, DamageAndTooManyScansEndTheOneDecode) {
  const Bytes jpeg = Saved("jpeg", 64, 48);
  Bytes corrupt = jpeg;
  // Damages 40 bytes in the middle while the length and both ends stay, so the file is not merely
  // a cut one.
  for (std::size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 40; ++i) corrupt[i] = 0xFF;
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"cut", Cut(jpeg, jpeg.size() - 5), "the JPEG is damaged: Premature end of JPEG file"},
      {"half", Cut(jpeg, jpeg.size() / 2), "the JPEG is damaged: Premature end of JPEG file"},
      {"corrupt", corrupt, "the JPEG is damaged: Corrupt JPEG data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded decoded;
    std::string reason;
    EXPECT_EQ(Decode(c.bytes, kBrelvoReadFormats, decoded, reason), 0);
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
  }

  // These 190 scans would already be refused by CheckPictureHeader, so the header is filled in by
  // hand and the decoder's own limit is what answers.
  const Bytes manyScans = LibraryJpeg(16, 16, 3, 62);
  PictureHeader header;
  header.format = PictureFormat::jpeg;
  header.width = 16;
  header.height = 16;
  Decoded decoded;
  std::string reason;
  bool tooLarge = false;
  EXPECT_EQ(DecodePictureBytes(manyScans.data(), manyScans.size(), header,
                               PictureRows{&decoded, DecodedBegin, DecodedRow}, reason, tooLarge),
            0);
  EXPECT_EQ(reason, "the JPEG has more than 100 scans");
  EXPECT_EQ(decoded.begun, 0) << "no row was made";
}

// A truncated BMP or GIF is refused, not filled in without a word.
TEST(PictureDecode, ACutBmpOrGifIsRefused) {
  const Bytes bmp = Saved("bmp", 30, 20);
  const Bytes gif = Gif();
  // The GIF has 35 bytes: one cut takes only the last, the other leaves 28. The BMP's rows are 90
  // bytes padded to 92, so losing 50 breaks into the last stored row.
  for (const auto& [bytes, said] : {std::pair{Cut(bmp, bmp.size() - 50), "the BMP is cut short"},
                                     std::pair{Cut(gif, gif.size() - 1), "the GIF is cut short"},
                                     std::pair{Cut(gif, 28), "the GIF is cut short"}}) {
    Decoded decoded;
    std::string reason;
    EXPECT_EQ(Decode(bytes, kBrelvoFormats, decoded, reason), 0);
    EXPECT_NE(reason.find(said), std::string::npos) << reason;
  }
}

// Messages about a picture from standard input say so, never the descriptor
// it was read through.
TEST(PictureFile, StandardInputIsNamedAsSuch) {
  ScratchDirectory directory;
  ASSERT_TRUE(directory.ok());
  const Bytes jpeg = Saved("jpeg", 64, 48);
  ASSERT_TRUE(WriteWholeFile(directory.file("cut.jpg"), Cut(jpeg, jpeg.size() - 5)));
  ASSERT_TRUE(WriteWholeFile(directory.file("empty"), {}));
  for (const auto& [file, said] : {std::pair{"cut.jpg", "cannot read picture from standard input: the JPEG is damaged"},
                                    std::pair{"empty", "cannot read picture from standard input: standard input is empty"}}) {
    // Standard input belongs to the whole test process, so the original is kept aside and put back
    // after each load.
    const int savedInput = dup(STDIN_FILENO);
    const int in = open(directory.file(file).c_str(), O_RDONLY);
    ASSERT_GE(in, 0);
    dup2(in, STDIN_FILENO);
    // Descriptor 0 now holds the file open by itself, so this one is no longer needed.
    close(in);
    Decoded decoded;
    std::string error;
    const int loaded = LoadPictureFile("-", kBrelvoReadFormats, PictureRows{&decoded, DecodedBegin, DecodedRow}, error);
    // Restored before the expectations, so that their outcome cannot leave the file in place of
    // standard input.
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(error.rfind(said, 0), 0u) << error;
    EXPECT_EQ(error.find("/proc/"), std::string::npos) << error;
  }
}

}  // namespace
