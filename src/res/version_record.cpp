// The version record of the filter library.
#include "res/resources.h"
#include "version_numbers.h"

// Supplies the data registered under RT_VERSION, taking both four-part numbers from the same
// macros so they cannot differ; the initialisers are positional and must follow VersionTemplate's
// member order.
const VersionTemplate versionRecord{
    {BRELVO_VERSION_MAJOR, BRELVO_VERSION_MINOR, BRELVO_VERSION_PATCH, BRELVO_VERSION_TWEAK},
    {BRELVO_VERSION_MAJOR, BRELVO_VERSION_MINOR, BRELVO_VERSION_PATCH, BRELVO_VERSION_TWEAK},
    "",
    "Brelvo output filter: the picture as QR code symbols",
    BRELVO_VERSION_TEXT,
    "brelvo",
    "",
    "libbrelvo.so",
    "Brelvo",
    BRELVO_VERSION_TEXT,
};
