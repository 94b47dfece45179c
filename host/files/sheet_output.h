// Where the sheet's bytes go: standard output, a device or other special file
// written in place, or a regular file replaced whole through a temporary file.
#pragma once

#include <cstddef>
#include <string>

// The name that sends the sheet to standard output.
constexpr char kStandardStream[] = "-";

// Writes the bytes to path. "-" is standard output. A symbolic link is
// followed to the file it names. An existing target that is not a regular file
// (a device such as /dev/null, a FIFO) is written in place, and a failed write
// there (a full device) is a failure. A regular file appears whole or not at
// all: written beside the target under a temporary name and renamed over it.
// Returns 1, or 0 with a message.
int WriteSheetFile(const std::string& path, const void* bytes, std::size_t length, std::string& error);

// Whether the sheet can go to path: standard output, an existing special file
// that we may write, or a file that can be created or replaced in its
// directory (the target of a symbolic link). Returns 1, or 0 with a message.
int CheckSheetTarget(const std::string& path, std::string& error);

// Whether the sheet at sheetPath would land on the picture at picturePath (the
// same file by device and inode, whatever the names). Standard streams never do.
bool SheetWouldReplacePicture(const std::string& sheetPath, const std::string& picturePath);
