// Inside the platform: the image behind a loaded cursor handle.
#pragma once

#include "resource_tables.h"

// The image of a cursor loaded from a module, or null (the arrow, or a handle
// that is not a loaded cursor).
const CursorTemplate* CursorImage(HCURSOR cursor);
