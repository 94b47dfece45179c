// A picture file read into the luminance picture the search takes.
#pragma once

#include <string>

#include "reader/picture/lum_picture.h"

// Reads a file of kBrelvoReadFormats, or one from standard input for "-", by
// common/picture_input's rules (brelvo's): the format from the file's own
// header, any other refused by name; brelvo's size limits checked before
// anything is decoded; a file cut short or damaged refused. Transparent parts
// are laid on white, as the sheet's quiet zone is. Returns 1, or 0 with a
// message saying what is wrong with the file.
int LoadLumPicture(const std::string& path, LumPicture& picture, std::string& error);
