// The handset content record: the temporary JPEG file wrapped in its prefix and
// trailer, read in one go and the file removed.
#include "filter/content_record.h"

#include <cstdio>
#include <cstring>

#include "portable_calls.h"
#include "state/filter_state.h"
#include "win32.h"

namespace {

constexpr char kPrefixFormat[] = "CNTS:TYPE:image/jpeg;LNG:%u;BODY:";
constexpr char kTrailer[] = ";;";
constexpr std::uint32_t kTrailerLength = sizeof kTrailer - 1;
// Room the block keeps beside the JPEG bytes: the longest prefix (41
// characters), the trailer and the terminating zero.
constexpr std::uint32_t kBlockSlack = 80;
// The record length must stay a 32-bit count with the slack added.
constexpr long kMaxJpegLength = 0x7FFFFFFF - kBlockSlack;

std::uint32_t PrefixLength(std::uint32_t jpegLength) {
  char prefix[64];
  return static_cast<std::uint32_t>(std::snprintf(prefix, sizeof prefix, kPrefixFormat, jpegLength));
}

}  // namespace

std::uint32_t framingLength(std::uint32_t jpegLength) { return PrefixLength(jpegLength) + kTrailerLength; }

int BuildContentRecord(ContentRecord* record) {
  record->bytes = nullptr;
  record->length = 0;
  // Only the file this run wrote: in a folder others may write, another file
  // may have been renamed onto the name since.
  // The name is the filter's own: whatever holds it goes, as the compression
  // would remove it.
  std::FILE* file = OpenRunJpeg();
  if (file == nullptr) {
    RemoveFileAt(filterState.tempJpegPath);
    return 0;
  }
  const long length = FileStreamLength(file);
  std::uint8_t* block = nullptr;
  if (length >= 0 && length <= kMaxJpegLength) {
    block = static_cast<std::uint8_t*>(
        HeapAlloc(GetProcessHeap(), 0, static_cast<std::uint32_t>(length) + kBlockSlack));
  }
  std::uint32_t prefixLength = 0;
  bool whole = false;
  if (block != nullptr) {
    const auto jpegLength = static_cast<std::uint32_t>(length);
    prefixLength = static_cast<std::uint32_t>(
        std::snprintf(reinterpret_cast<char*>(block), kBlockSlack, kPrefixFormat, jpegLength));
    // A file that shrank after its length was taken would leave the record with
    // bytes that were never read: such a record is not sent.
    whole = std::fread(block + prefixLength, 1, jpegLength, file) == jpegLength;
  }
  std::fclose(file);
  RemoveFileAt(filterState.tempJpegPath);
  if (!whole) {
    HeapFree(GetProcessHeap(), 0, block);
    return 0;
  }
  const std::uint32_t end = prefixLength + static_cast<std::uint32_t>(length);
  std::memcpy(block + end, kTrailer, kTrailerLength);
  block[end + kTrailerLength] = 0;
  record->bytes = block;
  record->length = end + kTrailerLength;
  return 1;
}

void ReleaseContentRecord(ContentRecord* record) {
  HeapFree(GetProcessHeap(), 0, record->bytes);
  record->bytes = nullptr;
  record->length = 0;
}
