// The picture the host lends the filter, read from a file: rows of blue, green,
// red bytes, top row first.
#pragma once

#include <string>

#include "host-common/lent_picture.h"

// Reads a file of kBrelvoFormats (the first frame of an animation)
// by common/picture_input's rules; "-" reads one from standard input. Only a
// regular file is opened (without blocking, so a FIFO cannot hang the host).
// The format and size are told from the file's header before anything is
// decoded: more than 100 million pixels or 65500 pixels a side is refused, and
// a file cut short. A JPEG that the JPEG library finds cut or corrupt, or one
// of too many scans, is refused with its message. Transparent pixels are
// composited on white.
// Returns 1, or 0 with a message that says what is wrong with the file.
int LoadPicture(const std::string& path, LentPicture& picture, std::string& error);
