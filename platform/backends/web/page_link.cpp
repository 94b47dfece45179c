/*
 * Carries JSON text and pixels out through Module.brelvoPage and brings input back as four 32-bit
 * integers. Text from outside goes through JsonString first, because PostToPage's argument is
 * parsed as JSON. NextPageEvent suspends its C++ caller until the JavaScript promise resolves.
 */
#include "page_link.h"

#include <emscripten.h>

#include <cstdio>

namespace {

// Module.brelvoPage (maker-worker.js) holds the queue and the port.
EM_JS(void, PostJsonToPage, (const char* json), { Module.brelvoPage.post(JSON.parse(UTF8ToString(json))); });

// Copies the pixels out of the heap because the buffer is transferred with the message. The unused
// top byte is replaced by full opacity: 0x00112233 becomes the bytes 0x11, 0x22, 0x33, 0xff.
EM_JS(void, PostPixelsToPage, (int handle, const unsigned int* pixels, int width, int height), {
  const rgba = new Uint8ClampedArray(width * height * 4);
  const words = HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height);
  for (let i = 0; i < words.length; ++i) {
    const word = words[i];
    rgba[4 * i] = (word >> 16) & 255;
    rgba[4 * i + 1] = (word >> 8) & 255;
    rgba[4 * i + 2] = word & 255;
    rgba[4 * i + 3] = 255;
  }
  Module.brelvoPage.post({ type: "surface", handle, width, height, rgba }, [rgba.buffer]);
});

// The order of the four words must match NextPageEvent's reading of them; a field the event lacks
// arrives as 0.
EM_ASYNC_JS(void, WaitForPageEvent, (int* out), {
  const event = await Module.brelvoPage.nextEvent();
  HEAP32[out >> 2] = event.type;
  HEAP32[(out >> 2) + 1] = event.handle || 0;
  HEAP32[(out >> 2) + 2] = event.a || 0;
  HEAP32[(out >> 2) + 3] = event.b || 0;
});

}  // namespace

void PostToPage(const std::string& json) { PostJsonToPage(json.c_str()); }

void PostSurfaceToPage(std::int32_t handle, const std::uint32_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  PostPixelsToPage(handle, pixels, width, height);
}

PageEvent NextPageEvent() {
  std::int32_t fields[4] = {};
  WaitForPageEvent(fields);
  return PageEvent{static_cast<PageEventType>(fields[0]), fields[1], fields[2], fields[3]};
}

std::int32_t PageHandle(const void* window) {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(window));
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}
