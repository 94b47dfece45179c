// Inside the platform: the headless back end's modal loop, which runs the
// registered automation driver.
#pragma once

#include "platform/win32_window.h"

void RunAutomationDriver(HWND dialog);
