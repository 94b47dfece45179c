// Compression of the host's picture into the temporary JPEG file.
#pragma once

// Pulls the picture row by row through the host's fetchRow and writes the
// temporary JPEG file under the current settings. Returns 1 when the file was
// written completely, 0 otherwise. Notes a file written whole as the run's
// JPEG (NoteRunJpeg: its length in runJpegLength), and no JPEG on every
// other way out.
int CompressHostImage();
