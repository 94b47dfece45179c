// The picture the host lends the filter: read from a file and kept as a
// bottom-up device-independent bitmap would hold it, rows of blue, green, red
// bytes, bottom row first; served top row first through fetchRow.
#pragma once

#include <string>

#include "host-common/lent_picture.h"

// Reads a BMP file through the system's bitmap loader, or a PNG or JPEG file
// through the Windows Imaging Component. Transparent pixels are laid on white.
// Returns 1, or 0 with a message (UTF-8) that says what is wrong.
int ReadPicture(const std::wstring& path, LentPicture& picture, std::string& error);
