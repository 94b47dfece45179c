// The two paths beside the library: the settings file and the temporary JPEG.
#pragma once

#include "win32.h"

// Sets settingsPath and tempJpegPath of filterState from the directory of the
// library that holds this code.
void DeriveFilterPaths(HINSTANCE moduleHandle);
