// The settings file beside the library: the record stored byte for byte.
#pragma once

#include "settings/filter_settings.h"

// Fills filterSettings from the settings file, or with the defaults when there is
// none. Always succeeds.
int LoadSettings();

// Writes filterSettings to the settings file. Returns 1 when the whole record
// was written, 0 when the file cannot be created or written; callers carry on
// either way.
int SaveSettings();
