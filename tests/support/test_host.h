// A stand-in host for the JPEG stage: a synthetic picture served through
// fetchRow, with a log of every call the stage makes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "interface/host_interface.h"

// Blue, green, red: the host's pixel order.
using HostPixel = std::array<std::uint8_t, 3>;
using PixelFunction = HostPixel (*)(std::int32_t x, std::int32_t y);

struct FetchRowCall {
  std::int32_t y;
  std::int32_t first;
  std::int32_t last;
  const std::uint8_t* row;
  std::int32_t reserved;
};

// The picture every fetchRow serves; width and height are the HostImage's.
struct TestHost {
  HostImage image{};
  HostCallbacks callbacks{};
  PixelFunction pixel = nullptr;
  std::vector<FetchRowCall> calls;
};

extern TestHost testHost;

// Resets the log and serves a width by height picture of the given pixels.
void ServePicture(std::int32_t width, std::int32_t height, PixelFunction pixel);

// Pictures: one of 16 by 16 blocks of distinct saturated colours, one smooth
// but busy enough to give JPEG files of many kilobytes.
HostPixel ColourBlocks(std::int32_t x, std::int32_t y);
HostPixel BusyPattern(std::int32_t x, std::int32_t y);
