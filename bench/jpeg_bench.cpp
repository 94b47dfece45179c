// The JPEG stage as the dialog runs it on every change of an option:
// CompressHostImage then DecodePreviewJpeg on a 1600 by 1200 picture with the
// default options, against the same library called directly on the same
// pixels in memory (no row callback, no file, no colour swap). Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "jpeg/compress_host_image.h"
#include "jpeg/decode_preview_jpeg.h"
#include "ratio_reporter.h"
#include "settings/filter_settings.h"
#include "state/filter_state.h"

// After the platform's TRUE and FALSE.
#include "filter_jpeg.h"

namespace {

constexpr std::int32_t kWidth = 1600;
constexpr std::int32_t kHeight = 1200;

// A photo-like picture: smooth gradients with some texture, so the encoder
// does a realistic amount of work. Host order: blue, green, red.
std::vector<std::uint8_t> MakePicture() {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
  std::uint32_t noise = 12345;
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int grain = static_cast<int>((noise >> 16) & 15) - 8;
      const auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      pixel[0] = clamp(x * 255 / kWidth + grain);
      pixel[1] = clamp(((x / 40 + y / 40) % 2) * 90 + y * 120 / kHeight + grain);
      pixel[2] = clamp(255 - y * 255 / kHeight + ((x * y) >> 12) % 32 + grain);
    }
  }
  return pixels;
}

const std::vector<std::uint8_t>& HostPixels() {
  static const std::vector<std::uint8_t> pixels = MakePicture();
  return pixels;
}

// The host's side of fetchRow: copy one row of its picture.
std::int32_t CALLBACK FetchRow(std::int32_t y, std::int32_t first, std::int32_t last, std::uint8_t* row, std::int32_t) {
  const std::size_t rowBytes = static_cast<std::size_t>(kWidth) * 3;
  std::memcpy(row, HostPixels().data() + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(first) * 3,
              static_cast<std::size_t>(last - first + 1) * 3);
  return 1;
}

void StageCompressAndDecode(benchmark::State& state) {
  char pattern[] = "/tmp/brelvo-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string path = std::string(pattern) + "/TEMP.jpg";
  std::memcpy(filterState.tempJpegPath, path.c_str(), path.size() + 1);
  ApplyFieldDefaults(filterSettings);
  HostImage image{kWidth, kHeight};
  HostCallbacks callbacks{FetchRow};
  HostPixels();
  if (BeginRun(&image, &callbacks) != 1) {
    state.SkipWithError("no image buffer");
    return;
  }
  for (auto _ : state) {
    if (CompressHostImage() != 1 || DecodePreviewJpeg() != 1) {
      state.SkipWithError("stage failed");
      break;
    }
    benchmark::DoNotOptimize(filterState.imageBuffer[0]);
  }
  state.counters["jpeg_bytes"] = filterState.jpegLength;
  EndRun();
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
}

void BaselineInMemory(benchmark::State& state) {
  // The same pixels, already in the library's order.
  std::vector<std::uint8_t> rgb = HostPixels();
  for (std::size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  std::vector<std::uint8_t> decoded(rgb.size());
  const std::size_t rowBytes = static_cast<std::size_t>(kWidth) * 3;
  unsigned long jpegBytes = 0;
  for (auto _ : state) {
    unsigned char* jpeg = nullptr;
    const unsigned long length = CompressAsTheFilter(rgb.data(), kWidth, kHeight, 80, &jpeg);
    DecodeInMemory(jpeg, length, JCS_RGB, decoded.data(), rowBytes);
    std::free(jpeg);
    jpegBytes = length;
    benchmark::DoNotOptimize(decoded[0]);
  }
  state.counters["jpeg_bytes"] = static_cast<double>(jpegBytes);
}

}  // namespace

int main(int argc, char** argv) {
  TakeSmokeFlag(argc, argv);
  // Repeated and interleaved, so that both see the same machine; the ratio is
  // taken between the medians.
  AddCase("jpeg_1600x1200/stage", benchmark::kMillisecond, {.repetitions = 15}, StageCompressAndDecode);
  AddCase("jpeg_1600x1200/library_in_memory", benchmark::kMillisecond, {.repetitions = 15}, BaselineInMemory);
  RatioReporter reporter;
  RunBenchmarks(argc, argv, reporter, true);
  std::printf("hardware_concurrency: %u\n", std::thread::hardware_concurrency());
  reporter.PrintRatio("stage / library in memory (medians): ", "jpeg_1600x1200/stage", "jpeg_1600x1200/library_in_memory",
                      " (target <= 1.05)");
  benchmark::Shutdown();
  return reporter.ExitStatus();
}
