// The temporary JPEG as any bytes, read by the preview decode into the run's
// buffer. The run's picture takes the size that the bytes' frame header gives
// (within bounds), so that the decode goes past its size check; what the
// sanitizers watch is the decode itself, and afterwards the length it records.
#include <cstring>

#include "fuzz_directory.h"
#include "fuzz_targets.h"
#include "jpeg/decode_preview_jpeg.h"
#include "state/filter_state.h"

namespace {

constexpr std::int32_t kLargestSide = 512;

std::int32_t CALLBACK NoRows(std::int32_t, std::int32_t, std::int32_t, std::uint8_t*, std::int32_t) { return 0; }

// The width and height of the first frame header, or 16 by 16.
HostImage FrameSize(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 9 < size; ++i) {
    if (data[i] != 0xFF || data[i + 1] < 0xC0 || data[i + 1] > 0xCF) continue;
    if (data[i + 1] == 0xC4 || data[i + 1] == 0xC8 || data[i + 1] == 0xCC) continue;
    const std::int32_t height = data[i + 5] << 8 | data[i + 6];
    const std::int32_t width = data[i + 7] << 8 | data[i + 8];
    if (width >= 1 && height >= 1 && width <= kLargestSide && height <= kLargestSide) return HostImage{width, height};
    break;
  }
  return HostImage{16, 16};
}

}  // namespace

int FuzzPreviewJpeg(const std::uint8_t* data, std::size_t size) {
  const ScratchDirectory& scratch = fuzz_support::Scratch();
  if (!scratch.ok()) return 0;
  const std::string path = scratch.file("TEMP.jpg");
  if (path.size() >= sizeof filterState.tempJpegPath) return 0;
  std::memcpy(filterState.tempJpegPath, path.c_str(), path.size() + 1);
  filterState.lockPath[0] = '\0';
  if (!fuzz_support::WriteFile(path, data, size)) return 0;

  HostImage image = FrameSize(data, size);
  HostCallbacks callbacks{NoRows};
  if (BeginRun(&image, &callbacks) != 1) return 0;
  // The bytes stand for what the run's compression wrote.
  std::FILE* written = OpenFileStream(filterState.tempJpegPath, "rb");
  const int noted = written != nullptr && NoteRunJpeg(written, static_cast<long>(size)) == 1;
  if (written != nullptr) std::fclose(written);
  if (noted == 0) {
    EndRun();
    return 0;
  }
  (void)DecodePreviewJpeg();
  const bool lengthRight = filterState.jpegLength == static_cast<std::int32_t>(size);
  EndRun();
  return lengthRight ? 1 : 0;
}
