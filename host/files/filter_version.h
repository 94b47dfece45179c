// The filter's version as its version record states it, read through the
// platform's resource lookup of the loaded library, as a host on the original
// platform reads a module's version resource.
#pragma once

#include <string>

#include "host/files/filter_library.h"

struct FilterVersion {
  std::string productName;   // "Brelvo"
  std::string fileVersion;   // "0.1.0.0"
  std::string description;
};

// Returns 1, or 0 when the loaded library carries no version record.
int ReadFilterVersion(const FilterLibrary& library, FilterVersion& version);

// "brelvo 0.1" and the filter's version, for --version; filterPath is where the
// filter was loaded from.
std::string VersionText(const char* programVersion, const FilterVersion& version, const std::string& filterPath);
