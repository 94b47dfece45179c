// The user's options, kept between runs in the settings file beside the library.
// The record is stored byte for byte: its layout is the file's layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

struct FilterSettings {
  std::int32_t quality;       // JPEG quality, 0 to 100
  std::int32_t sampling;      // 0 = 4:4:4, 1 = 4:2:2, 2 = 4:2:0
  std::int32_t progressive;   // nonzero: progressive JPEG
  std::int32_t smoothing;     // JPEG smoothing factor, 0 to 100
  std::int32_t grayscale;     // nonzero: one-component JPEG
  std::int32_t versionIndex;  // QR version minus one, 0 to 39
  std::int32_t levelIndex;    // 0 = L, 1 = M, 2 = Q, 3 = H
  std::int32_t protect;       // nonzero: comment marker copy="NO"
  std::uint8_t reserved[65536];
};
static_assert(sizeof(FilterSettings) == 65568);
static_assert(offsetof(FilterSettings, quality) == 0);
static_assert(offsetof(FilterSettings, sampling) == 4);
static_assert(offsetof(FilterSettings, progressive) == 8);
static_assert(offsetof(FilterSettings, smoothing) == 12);
static_assert(offsetof(FilterSettings, grayscale) == 16);
static_assert(offsetof(FilterSettings, versionIndex) == 20);
static_assert(offsetof(FilterSettings, levelIndex) == 24);
static_assert(offsetof(FilterSettings, protect) == 28);
static_assert(offsetof(FilterSettings, reserved) == 32);

extern FilterSettings filterSettings;
