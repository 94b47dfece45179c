#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "portable_calls.h"
#include "settings/settings_file.h"
#include "state/filter_state.h"
#include "win32.h"
#include "settings/filter_paths.h"

FilterSettings filterSettings;

namespace {

void ApplyDefaults() {
  ApplyFieldDefaults(filterSettings);
  // Only the first reserved byte is reset; the rest keeps what an earlier
  // file of this process left there.
  filterSettings.reserved[0] = 0;
}

// Every field that the file reached (a torn file may end inside one) and that
// now holds a value the dialog cannot produce takes its default; the others
// stay as loaded, and those the file did not reach as they were. A damaged file
// (torn by a crash, zeroed by a full disk) would otherwise make every export
// refuse, and every OK would save the bad value back.
void ResetFieldsOutOfRange(std::size_t bytesRead) {
  auto* record = reinterpret_cast<std::uint8_t*>(&filterSettings);
  for (const SettingsField& field : kSettingsFields) {
    if (field.offset >= bytesRead) continue;
    if (!SettingsValueAllowed(field, SettingsFieldValue(record, field))) {
      SetSettingsFieldValue(record, field, field.byDefault);
    }
  }
}

// Runs that share the directory hold its lock while they save, so one
// temporary name is enough.
constexpr const char* kSettingsTempName = kSettingsTempFileName;

}  // namespace

int LoadSettings() {
  // The first load of the process starts from the defaults: a file cut short
  // (a save of the original kind torn by a crash) then leaves the defaults in
  // the fields it does not reach, not the zeros of a record never loaded.
  if (filterState.settingsLoaded == 0) ApplyDefaults();
  filterState.settingsLoaded = 1;
  std::FILE* file = OpenFileStream(filterState.settingsPath, "rb");
  if (file == nullptr) {
    ApplyDefaults();
    return 1;
  }
  // A short file fills only what it covers; the rest keeps its contents.
  const std::size_t bytesRead = std::fread(&filterSettings, 1, sizeof filterSettings, file);
  std::fclose(file);
  ResetFieldsOutOfRange(bytesRead);
  return 1;
}

int SaveSettings() {
  // Written whole beside the file, on the disk, then renamed over it: a save
  // that fails at any step leaves the old file as it was.
  // Kept off the stack: a path buffer holds the longest path the system takes.
  static char temporary[kFilterPathLength];
  if (filterState.settingsPath[0] == '\0' ||
      SiblingPath(filterState.settingsPath, kSettingsTempName, temporary) == 0) {
    return 0;
  }
  // Whatever holds the name goes first, so the record is never written
  // through a link planted there.
  (void)RemoveFileAt(temporary);
  const HFILE file = CreateFileForWriting(temporary);
  if (file == HFILE_ERROR) return 0;
  const UINT written = _lwrite(file, reinterpret_cast<LPCSTR>(&filterSettings), sizeof filterSettings);
  const BOOL flushed = written == sizeof filterSettings ? FlushFileToDisk(file) : FALSE;
  const HFILE closed = _lclose(file);
  const bool whole = written == sizeof filterSettings && flushed != FALSE && closed != HFILE_ERROR;
  if (!whole || MoveFileOver(temporary, filterState.settingsPath) == FALSE) {
    RemoveFileAt(temporary);
    return 0;
  }
  return 1;
}

void RemoveSettingsLeftover() {
  static char temporary[kFilterPathLength];
  if (filterState.settingsPath[0] == '\0' || SiblingPath(filterState.settingsPath, kSettingsTempName, temporary) == 0) {
    return;
  }
  (void)RemoveFileAt(temporary);
}
