// Inside the platform: the back end in use when no other was chosen.
#pragma once

#include "window_backend.h"

extern const WindowBackend kHeadlessBackend;
