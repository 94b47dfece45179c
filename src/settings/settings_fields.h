// The settings file described once: its name, its size, and each option field
// with its place in the record, the values the dialog can store in it and its
// default. Loading and healing the file, the host's word on a damaged file and
// the tests read the fields from here; the record in filter_settings.h is
// checked against it. A host may include this header: it needs nothing else
// of the filter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The settings file, beside the library; the record is stored byte for byte.
inline constexpr char kSettingsFileName[] = "brelvo.dat";
// The name a save writes the record under before it replaces the settings
// file; no longer than the settings file's own.
inline constexpr char kSettingsTempFileName[] = "brelvo.tmp";
static_assert(sizeof kSettingsTempFileName <= sizeof kSettingsFileName);
inline constexpr std::size_t kSettingsFileSize = 65568;

struct SettingsField {
  const char* name;        // the record's field, as messages name it
  std::size_t offset;      // of its 32-bit value in the record and the file
  std::int32_t lowest;     // the values the dialog can store
  std::int32_t highest;
  std::int32_t byDefault;  // before the first save, and in place of a value out of range
};

inline constexpr std::array<SettingsField, 8> kSettingsFields{{
    {"quality", 0, 0, 100, 80},
    {"sampling", 4, 0, 2, 2},
    {"progressive", 8, 0, 1, 0},
    {"smoothing", 12, 0, 100, 0},
    {"grayscale", 16, 0, 1, 0},
    {"versionIndex", 20, 0, 39, 9},
    {"levelIndex", 24, 0, 3, 0},
    {"protect", 28, 0, 1, 0},
}};

// Where the reserved bytes begin, after the last option field.
inline constexpr std::size_t kSettingsReservedOffset = 32;

constexpr bool SettingsValueAllowed(const SettingsField& field, std::int32_t value) {
  return value >= field.lowest && value <= field.highest;
}

// The field's value in a record (or file) of bytes; the caller sees that the
// record reaches field.offset + 4.
inline std::int32_t SettingsFieldValue(const std::uint8_t* record, const SettingsField& field) {
  std::int32_t value = 0;
  std::memcpy(&value, record + field.offset, sizeof value);
  return value;
}

inline void SetSettingsFieldValue(std::uint8_t* record, const SettingsField& field, std::int32_t value) {
  std::memcpy(record + field.offset, &value, sizeof value);
}
