// Writes the sheet the filter put on the clipboard as a BMP or PNG file.
#pragma once

#include <windows.h>

#include <string>

#include "host-windows/command_line.h"

// Reads the bitmap's pixels and writes them, unscaled, to path in the given
// format. The file appears whole or not at all: it is written beside its place
// under a temporary name and then moved there. Returns 1 and the bitmap's size,
// or 0 with a message (UTF-8).
int WriteSheetFile(HBITMAP bitmap, const std::wstring& path, SheetFormat format, int& width, int& height,
                   std::string& error);

// Whether a file can be created at path (tried with the temporary name and
// removed again), so that a run does not end with a sheet that has nowhere to go.
int CheckSheetPathWritable(const std::wstring& path, std::string& error);
