// The user's options, kept between runs in the settings file beside the library.
// The record is stored byte for byte: its layout is the file's layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/settings_fields.h"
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
// The record is the file that settings_fields.h describes: each field where
// the description puts it under its name.
constexpr bool DescribedAt(std::string_view name, std::size_t offset) {
  for (const SettingsField& field : kSettingsFields) {
    if (name == field.name) return field.offset == offset;
  }
  return false;
}
static_assert(sizeof(FilterSettings) == kSettingsFileSize);
static_assert(DescribedAt("quality", offsetof(FilterSettings, quality)));
static_assert(DescribedAt("sampling", offsetof(FilterSettings, sampling)));
static_assert(DescribedAt("progressive", offsetof(FilterSettings, progressive)));
static_assert(DescribedAt("smoothing", offsetof(FilterSettings, smoothing)));
static_assert(DescribedAt("grayscale", offsetof(FilterSettings, grayscale)));
static_assert(DescribedAt("versionIndex", offsetof(FilterSettings, versionIndex)));
static_assert(DescribedAt("levelIndex", offsetof(FilterSettings, levelIndex)));
static_assert(DescribedAt("protect", offsetof(FilterSettings, protect)));
static_assert(offsetof(FilterSettings, reserved) == kSettingsReservedOffset);

extern FilterSettings filterSettings;

// Gives every option field of settings its default; the reserved bytes keep
// what they hold.
inline void ApplyFieldDefaults(FilterSettings& settings) {
  for (const SettingsField& field : kSettingsFields) {
    SetSettingsFieldValue(reinterpret_cast<std::uint8_t*>(&settings), field, field.byDefault);
  }
}
