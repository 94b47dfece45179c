#include "window_backend.h"
