// The web back end's line to the page. The back end runs in the worker beside
// the filter; the page shows what it posts and sends back the user's input,
// which the worker queues until the back end asks for it. Waiting for the next
// input leaves the worker's event loop running (the wait is asynchronous), so
// the page's main thread never blocks and never waits on the worker.
#pragma once

#include <cstdint>
#include <string>

// What the page sends, in the order its user did it.
enum class PageEventType : std::int32_t {
  none = 0,
  scroll = 1,       // handle, a = SB_* code, b = thumb
  click = 2,        // handle: a button clicked (pointer, touch, or its mnemonic)
  listPick = 3,     // handle, a = index
  key = 4,          // a = 0 Enter, 1 Escape, 2 Space
  focus = 5,        // handle
  pointerMove = 6,  // handle, a, b = pixels in the control
  pointerButton = 7,  // a = 0 left, 1 right, 2 middle; b = 1 down, 0 up
  wheel = 8,        // a = delta (multiples of 120), b = 1 with Shift
  close = 9,        // the page's close box of the dialog
  answer = 10,      // a = IDOK ... of a message box
  shift = 11,       // a = 1 while Shift is down
};

struct PageEvent {
  PageEventType type = PageEventType::none;
  std::int32_t handle = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;
};

// Posts a message (a JSON object) to the page.
void PostToPage(const std::string& json);

// Posts an owner-drawn control's pixels (0x00RRGGBB words, top row first).
void PostSurfaceToPage(std::int32_t handle, const std::uint32_t* pixels, int width, int height);

// Waits for the page's next input.
PageEvent NextPageEvent();

// A window handle as the page names it, and back.
std::int32_t PageHandle(const void* window);

// JSON text of a string.
std::string JsonString(const std::string& text);
