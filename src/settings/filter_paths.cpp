#include <cstring>

#include "portable_calls.h"
#include "settings/filter_paths.h"
#include "settings/settings_fields.h"
#include "state/filter_state.h"
#include "win32.h"

namespace {


constexpr char kTempJpegFileName[] = "TEMP.jpg";
// No longer than the settings file's name, so that every directory that has
// room for the two files has room for this one too.
constexpr char kLockFileName[] = "brelvo.lck";
static_assert(sizeof kLockFileName <= sizeof kSettingsFileName);

void ClearPaths() {
  filterState.settingsPath[0] = '\0';
  filterState.tempJpegPath[0] = '\0';
  filterState.lockPath[0] = '\0';
}

}  // namespace

void DeriveFilterPaths(HINSTANCE moduleHandle) {
  // As long as the longest path; kept off the loader's stack.
  static char name[kFilterPathLength];
  const DWORD length = ModuleFileName(moduleHandle, name, kFilterPathLength);
  // An unknown module gives no paths: loading then yields the defaults, and
  // saving and compressing fail quietly.
  if (length == 0) {
    ClearPaths();
    return;
  }
  const char* lastSeparator = std::strrchr(name, kDirectorySeparator);
  if (lastSeparator == nullptr) {
    ClearPaths();
    return;
  }
  const std::size_t directoryLength = static_cast<std::size_t>(lastSeparator - name) + 1;
  // A directory without room for either file name within the path buffers
  // gives no paths rather than a cut one.
  constexpr std::size_t kLongestFileName =
      sizeof kSettingsFileName > sizeof kTempJpegFileName ? sizeof kSettingsFileName : sizeof kTempJpegFileName;
  if (directoryLength + kLongestFileName > static_cast<std::size_t>(kFilterPathLength)) {
    ClearPaths();
    return;
  }
  std::memcpy(filterState.settingsPath, name, directoryLength);
  std::memcpy(filterState.settingsPath + directoryLength, kSettingsFileName, sizeof kSettingsFileName);
  std::memcpy(filterState.tempJpegPath, name, directoryLength);
  std::memcpy(filterState.tempJpegPath + directoryLength, kTempJpegFileName, sizeof kTempJpegFileName);
  std::memcpy(filterState.lockPath, name, directoryLength);
  std::memcpy(filterState.lockPath + directoryLength, kLockFileName, sizeof kLockFileName);
}

int SiblingPath(const char* path, const char* name, char* sibling) {
  const char* lastSeparator = std::strrchr(path, kDirectorySeparator);
  if (lastSeparator == nullptr) return 0;
  const std::size_t directoryLength = static_cast<std::size_t>(lastSeparator - path) + 1;
  const std::size_t nameLength = std::strlen(name);
  if (directoryLength + nameLength + 1 > static_cast<std::size_t>(kFilterPathLength)) return 0;
  std::memcpy(sibling, path, directoryLength);
  std::memcpy(sibling + directoryLength, name, nameLength + 1);
  return 1;
}
