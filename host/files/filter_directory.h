// What the host can find out about the filter's own directory, to tell the
// user why a run gave no sheet or lost its options: the filter shows no
// message for either.
#pragma once

#include <string>

#include <sys/types.h>

// Why a file cannot be written in directory (as strerror words: "Permission
// denied", "No space left on device", "File too large"), found by writing and
// removing a probe file there; empty when one can.
std::string DirectoryWriteProblem(const std::string& directory);

// Why the filter's file name (TEMP.jpg, brelvo.dat) in directory cannot be
// written: something there that is not a regular file, named for what it is;
// empty when there is nothing or a regular file.
std::string PlantedFileProblem(const std::string& directory, const char* name);

// The settings file's fields that hold values the dialog cannot store, as
// "versionIndex 57, levelIndex 9"; empty when there are none or no file.
std::string DamagedSettingsFields(const std::string& settingsPath);

// What the filter makes of a settings file that is not a whole record, which
// it does without a word: one cut short (a save torn by a crash) fills only
// the fields it reaches, the others keeping the defaults at the process's
// first load (firstLoad) and the options of the run before at a later one;
// one that is not a regular file, or that this user may not read (saved by
// another user of a shared folder), is not read at all. Empty for a missing
// file and for one of the record's size or longer.
std::string SettingsFileNotice(const std::string& settingsPath, bool firstLoad);

// Identity of a file, to tell afterwards whether it was replaced.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  long long size = 0;
};
FileIdentity IdentifyFile(const std::string& path);
