// The headless back end: shows nothing; its modal loop lets the automation
// driver act as the user.
#include "automation_driver.h"
#include "window_backend.h"

namespace {

void Ignore(HWND) {}
void IgnoreCursor(HCURSOR) {}

const WindowBackend headless{
    "headless", RunAutomationDriver, Ignore, Ignore, Ignore, Ignore, Ignore, IgnoreCursor,
    // The virtual screen of the window manager, and automation's keys and boxes.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

const WindowBackend* selected = nullptr;

}  // namespace

const WindowBackend& HeadlessWindowBackend() { return headless; }

const WindowBackend& ActiveWindowBackend() { return selected ? *selected : headless; }

void SelectWindowBackend(const WindowBackend* backend) { selected = backend; }
