// Placeholder: filled in by the piece of the platform that owns it.
#pragma once

#include "win32_types.h"
