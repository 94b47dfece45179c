#include <cstdio>

#include "portable_calls.h"
#include "settings/settings_file.h"
#include "state/filter_state.h"
#include "win32.h"

FilterSettings filterSettings;

namespace {

void ApplyDefaults() {
  filterSettings.quality = 80;
  filterSettings.sampling = 2;
  filterSettings.progressive = 0;
  filterSettings.smoothing = 0;
  filterSettings.grayscale = 0;
  filterSettings.versionIndex = 9;
  filterSettings.levelIndex = 0;
  filterSettings.protect = 0;
  // Only the first reserved byte is reset; the rest keeps what an earlier
  // file of this process left there.
  filterSettings.reserved[0] = 0;
}

}  // namespace

int LoadSettings() {
  std::FILE* file = OpenFileStream(filterState.settingsPath, "rb");
  if (file == nullptr) {
    ApplyDefaults();
    return 1;
  }
  // A short file fills only what it covers; values are taken as they are.
  (void)std::fread(&filterSettings, 1, sizeof filterSettings, file);
  std::fclose(file);
  return 1;
}

int SaveSettings() {
  const HFILE file = _lcreat(filterState.settingsPath, 0);
  if (file == HFILE_ERROR) return 0;
  const UINT written = _lwrite(file, reinterpret_cast<LPCSTR>(&filterSettings), sizeof filterSettings);
  const HFILE closed = _lclose(file);
  return written == sizeof filterSettings && closed != HFILE_ERROR ? 1 : 0;
}
