// Decoding of the temporary JPEG file into the run's preview buffer.
#pragma once

// Records the file's length in jpegLength and decodes the file into the
// ImageBuffer. Returns 1 when the whole picture was decoded, 0 otherwise.
int DecodePreviewJpeg();
