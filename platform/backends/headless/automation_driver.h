// Inside the platform: the headless back end's modal loop, which runs the
// registered automation driver.
#pragma once

#include "win32_window.h"

void RunAutomationDriver(HWND dialog);
