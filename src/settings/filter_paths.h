// The two paths beside the library: the settings file and the temporary JPEG.
#pragma once

#include "win32.h"

// Sets settingsPath, tempJpegPath and lockPath of filterState from the
// directory of the library that holds this code.
void DeriveFilterPaths(HINSTANCE moduleHandle);

// The file name in the directory of path: path cut after its last separator,
// then name, into sibling (kFilterPathLength characters). Returns 1, or 0 when
// path has no directory or the result would not fit.
int SiblingPath(const char* path, const char* name, char* sibling);
