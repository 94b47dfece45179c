// A picture file the way both programs read one: only a regular file (opened
// without blocking, so a FIFO cannot hang the program) or standard input for
// "-", taken whole into memory, its header checked before anything is decoded
// (common/picture_input/picture_header.h), then decoded once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/picture_input/picture_decode.h"
#include "common/picture_input/picture_header.h"

// How messages name the picture: "'photo.jpg'", or "from standard input" for "-".
std::string PictureShownName(const std::string& path);

// The file's bytes, at most 1 GiB. Returns 1, or 0 with the reason ("it is a
// directory", "it is not a regular file but a FIFO ...", "standard input is
// empty").
int ReadPictureBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason);

// Reads, checks and decodes the picture at path into rows. Returns 1, or 0
// with the whole message: "cannot read picture 'x.png': the PNG is cut short
// (...)", "cannot use picture 'x.png': 20000 x 20000 pixels is too large
// (...)". offered: the formats the program reads.
int LoadPictureFile(const std::string& path, PictureFormats offered, const PictureRows& rows, std::string& error);
