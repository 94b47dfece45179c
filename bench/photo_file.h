// The photo-like picture the whole-program benchmarks give brelvo, and the
// BMP file that carries it there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Gradients, a checker of soft blocks and some grain, as red, green, blue
// rows, top first; the same pixels for the same size on every run.
inline std::vector<std::uint8_t> Photo(std::int32_t width, std::int32_t height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::uint32_t noise = 12345;
  const auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int grain = static_cast<int>((noise >> 16) & 15) - 8;
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
      p[0] = clamp(255 - y * 255 / height + ((x * y) >> 8) % 32 + grain);
      p[1] = clamp(((x / 24 + y / 24) % 2) * 90 + y * 120 / height + grain);
      p[2] = clamp(x * 255 / width + grain);
    }
  }
  return rgb;
}

// Writes rgb (as Photo gives it) as a 24-bit BMP file; 1 when written whole.
inline bool WriteBmp(const std::string& path, const std::vector<std::uint8_t>& rgb, std::int32_t width,
                     std::int32_t height) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = stride * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> file(54 + imageBytes, 0);
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  put32(34, imageBytes);
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* out = &file[54 + static_cast<std::size_t>(height - 1 - y) * stride];
    const std::uint8_t* in = &rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3];
    for (std::int32_t x = 0; x < width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}
