// The settings file beside the library: the record stored byte for byte.
#pragma once

#include "settings/filter_settings.h"

// Fills filterSettings from the settings file, or with the defaults when there is
// none. A field that the file covers with a value the dialog cannot store
// takes its default; the reserved bytes are taken as they are. The fields a
// short file does not reach keep their values from before: the defaults at the
// first load of the process. Always succeeds.
int LoadSettings();

// Writes filterSettings to "brelvo.tmp" beside the settings file, sends it to
// the disk and renames it over the settings file. Returns 1 when the record
// replaced the file whole, 0 when any step failed, in which case the old file
// is untouched and the temporary one removed; callers carry on either way.
int SaveSettings();

// Removes the temporary record that a save killed midway left beside the
// settings file. Only for a run that holds the folder's lock: no other run is
// saving then.
void RemoveSettingsLeftover();
