// The settings file as any bytes: a load gives fields the dialog can store,
// keeps the reserved bytes the file holds, and what a save writes loads back
// unchanged.
#include <cstring>
#include <vector>

#include "fuzz_directory.h"
#include "fuzz_targets.h"
#include "settings/settings_file.h"
#include "state/filter_state.h"

namespace {

constexpr std::int32_t kHighest[8] = {100, 2, 1, 100, 1, 39, 3, 1};

}  // namespace

int FuzzSettingsFile(const std::uint8_t* data, std::size_t size) {
  const ScratchDirectory& scratch = fuzz_support::Scratch();
  if (!scratch.ok()) return 0;
  const std::string path = scratch.file(kSettingsFileName);
  if (path.size() >= sizeof filterState.settingsPath) return 0;
  std::memcpy(filterState.settingsPath, path.c_str(), path.size() + 1);
  // What an earlier load of the process left: all valid, so that a short file
  // cannot leave a value from before that was never checked.
  std::memset(&filterSettings, 0, sizeof filterSettings);
  if (!fuzz_support::WriteFile(path, data, size)) return 0;

  if (LoadSettings() != 1) return 0;
  std::int32_t fields[8];
  std::memcpy(fields, &filterSettings, sizeof fields);
  for (int i = 0; i < 8; ++i) {
    if (fields[i] < 0 || fields[i] > kHighest[i]) return 0;
  }
  const std::size_t covered = size < sizeof(FilterSettings) ? size : sizeof(FilterSettings);
  for (std::size_t i = 32; i < covered; ++i) {
    if (filterSettings.reserved[i - 32] != data[i]) return 0;
  }
  std::vector<std::uint8_t> loaded(sizeof(FilterSettings));
  std::memcpy(loaded.data(), &filterSettings, loaded.size());
  if (SaveSettings() != 1) return 0;
  if (LoadSettings() != 1) return 0;
  return std::memcmp(loaded.data(), &filterSettings, loaded.size()) == 0 ? 1 : 0;
}
