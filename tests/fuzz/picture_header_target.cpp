// A picture file's first bytes as any bytes, through the header-first check
// of what each program reads and of every format of the table, so that a new
// row is fuzzed before a program takes it. An accepted file has a size within
// the limits and a format of the set; a refused one says why, and a refusal
// for size names it. The sanitizers watch the walk over the file's structure.
#include <string>

#include "common/picture_input/picture_header.h"
#include "fuzz_targets.h"

int FuzzPictureHeader(const std::uint8_t* data, std::size_t size) {
  for (const PictureFormats offered : {kBrelvoReadFormats, kBrelvoFormats, EveryPictureFormat()}) {
    PictureHeader header;
    std::string reason;
    bool tooLarge = false;
    if (CheckPictureHeader(data, size, offered, header, reason, tooLarge) == 1) {
      if (header.width < 1 || header.height < 1 || PictureTooLarge(header.width, header.height)) return 0;
      if ((offered & FormatBit(header.format)) == 0) return 0;
      if (header.format == PictureFormat::jpeg && header.scans > kMaxJpegScans) return 0;
    } else {
      if (reason.empty()) return 0;
      if (tooLarge != (reason.find("too large") != std::string::npos)) return 0;
    }
  }
  return 1;
}
