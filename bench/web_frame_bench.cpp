// The native side of the web reader's benchmark (web_reader_bench.py): the
// frames of a Y4M video read by the reader's library as the page's wasm
// module reads them, each frame on its own (a fresh join, nothing known) and
// all in order through one join, as the page does. Prints one JSON line of
// the medians in milliseconds.
//
//   web_frame_bench FRAMES.y4m
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "reader/joining/frame_join.h"

namespace {

// The luminance planes of a 4:2:0 Y4M video; empty when it is not one.
std::vector<LumPicture> ReadY4m(const char* path) {
  std::vector<LumPicture> frames;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return frames;
  char header[256];
  int width = 0, height = 0;
  if (std::fgets(header, sizeof header, f) != nullptr && std::strncmp(header, "YUV4MPEG2 ", 10) == 0) {
    for (char* token = std::strtok(header + 10, " \n"); token != nullptr; token = std::strtok(nullptr, " \n")) {
      if (token[0] == 'W') width = std::atoi(token + 1);
      if (token[0] == 'H') height = std::atoi(token + 1);
    }
  }
  const std::size_t lumaSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<unsigned char> chroma(lumaSize / 2);
  char mark[16];
  while (width > 0 && height > 0 && width <= 8192 && height <= 8192 && std::fgets(mark, sizeof mark, f) != nullptr &&
         std::strncmp(mark, "FRAME", 5) == 0) {
    LumPicture frame{width, height, std::vector<std::uint8_t>(lumaSize)};
    if (std::fread(frame.pixels.data(), 1, lumaSize, f) != lumaSize || std::fread(chroma.data(), 1, chroma.size(), f) != chroma.size()) break;
    frames.push_back(std::move(frame));
  }
  std::fclose(f);
  return frames;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web_frame_bench FRAMES.y4m\n");
    return 2;
  }
  const std::vector<LumPicture> frames = ReadY4m(argv[1]);
  if (frames.empty()) {
    std::fprintf(stderr, "web_frame_bench: %s holds no 4:2:0 Y4M frames\n", argv[1]);
    return 1;
  }
  std::vector<double> fresh, joined;
  int freshSymbols = 0;
  for (const LumPicture& frame : frames) {
    FrameJoin join;
    const auto start = std::chrono::steady_clock::now();
    freshSymbols += static_cast<int>(ReadFrame(frame, LibraryReaders{}, join).seen.size());
    fresh.push_back(Milliseconds(start));
  }
  FrameJoin join;
  for (const LumPicture& frame : frames) {
    const auto start = std::chrono::steady_clock::now();
    ReadFrame(frame, LibraryReaders{}, join);
    joined.push_back(Milliseconds(start));
  }
  const bool whole = !join.sequences.empty() && IsWhole(join.sequences[0]);
  std::printf("{\"frames\":%zu,\"width\":%d,\"height\":%d,\"fresh_ms\":%.2f,\"joined_ms\":%.2f,\"symbols_per_frame\":%.2f,\"whole\":%s}\n",
              frames.size(), frames[0].width, frames[0].height, Median(fresh), Median(joined),
              static_cast<double>(freshSymbols) / static_cast<double>(frames.size()), whole ? "true" : "false");
  return whole ? 0 : 1;
}
