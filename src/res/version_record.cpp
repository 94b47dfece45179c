// The version record of the filter library.
#include "res/resources.h"

const VersionTemplate versionRecord{
    {0, 1, 0, 0},
    {0, 1, 0, 0},
    "",
    "Brelvo output filter: the picture as QR code symbols",
    "0.1.0.0",
    "brelvo",
    "",
    "libbrelvo.so",
    "Brelvo",
    "0.1.0.0",
};
