// Compression of the host's picture into the temporary JPEG file.
#pragma once

// Pulls the picture row by row through the host's fetchRow and writes the
// temporary JPEG file under the current settings. Returns 1 when the file was
// written completely, 0 otherwise. Records the length of a file written
// whole in runJpegLength, and 0 there on every other way out.
int CompressHostImage();
