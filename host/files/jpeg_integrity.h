// Whether a JPEG file is whole: the picture decoder the host reads files with
// fills in what a cut or corrupt JPEG lacks without a word.
#pragma once

#include <string>

// Runs the JPEG library's decoder over the whole file open at descriptor (read
// from its start; the offset is put back to 0 after). Returns 1 when it decoded
// without a warning or error, or 0 with the library's own message in problem.
int CheckJpegIntact(int descriptor, std::string& problem);
