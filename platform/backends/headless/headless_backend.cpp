// The headless back end: shows nothing; its modal loop lets the automation
// driver act as the user. Everything else is the null back end's: the window
// manager's virtual screen, and automation's keys and boxes.
#include "headless_backend.h"

#include "automation_hooks.h"

extern const WindowBackend kHeadlessBackend{
    .name = "headless",
    .runModalLoop = RunAutomationDriver,
};
