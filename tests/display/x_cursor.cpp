/*
 * Reads the cursor over a connection opened just for the call and copies the image into the
 * caller's struct, which stays untouched on failure.
 */
#include "x_cursor.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace display_test {

int ReadPointerShape(const std::string& displayName, PointerShape* found) {
  Display* connection = XOpenDisplay(displayName.c_str());
  if (connection == nullptr) return 0;
  XFixesCursorImage* image = XFixesGetCursorImage(connection);
  if (image != nullptr) {
    found->width = image->width;
    found->height = image->height;
    found->hotX = image->xhot;
    found->hotY = image->yhot;
    found->argb.clear();
    // XFixes stores each 32-bit pixel in an unsigned long, 8 bytes on 64-bit Linux, so a block
    // copy into argb would misalign them.
    for (int i = 0; i < image->width * image->height; ++i)
      found->argb.push_back(static_cast<std::uint32_t>(image->pixels[i] & 0xFFFFFFFFul));
    XFree(image);
  }
  XCloseDisplay(connection);
  return image != nullptr ? 1 : 0;
}

}  // namespace display_test
