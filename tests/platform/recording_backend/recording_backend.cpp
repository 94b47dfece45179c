// A back end that exists only in the tests: it writes down what the window
// manager asks of it and answers from a screen of its own, so a test can see
// every entry of the seam reached through the same loading a host does.
#include <map>
#include <string>

#include "display_backend.h"
#include "input_delivery.h"
#include "window_backend.h"

namespace {

std::string calls;
// The text of each window when it came, for the note when it goes.
std::map<HWND, std::string> created;

void Note(const std::string& call) { calls += call + "\n"; }

std::string TextOf(HWND window) {
  const WindowRecord* record = ReadWindowRecord(window);
  return record != nullptr ? record->text : std::string("?");
}

// Its user presses Enter once the dialog is shown.
void RunModalLoop(HWND dialog) {
  Note("modal loop " + TextOf(dialog));
  DeliverKey(dialog, UserKey::enter);
}

int ScreenSize(int* width, int* height) {
  Note("screen size");
  *width = 1600;
  *height = 1200;
  return 1;
}

int BaseUnits(const char* fontName, int pointSize, int* baseX, int* baseY) {
  Note("base units " + std::string(fontName) + " " + std::to_string(pointSize));
  *baseX = 8;
  *baseY = 16;
  return 1;
}

int PointerPosition(POINT* screen) {
  Note("pointer");
  *screen = POINT{123, 45};
  return 1;
}

int KeyState(int virtualKey, SHORT* state) {
  Note("key " + std::to_string(virtualKey));
  if (virtualKey != VK_SHIFT) return 0;
  *state = static_cast<SHORT>(0x8000);
  return 1;
}

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT, int* answer) {
  Note("message box " + std::string(caption) + ": " + text);
  *answer = IDCANCEL;  // not the IDOK that automation would give
  return 1;
}

// Names only what it answers; the rest is the null back end's (where a
// dialog is placed is the window manager's own).
const WindowBackend recording{
    .name = "recording",
    .runModalLoop = RunModalLoop,
    .dialogEnded = [](HWND dialog) { Note("ended " + TextOf(dialog)); },
    .windowCreated =
        [](HWND window) {
          created[window] = TextOf(window);
          Note("created " + created[window]);
        },
    .windowDestroyed = [](HWND window) { Note("destroyed " + created[window]); },
    .cursorChanged = [](HCURSOR) { Note("cursor"); },
    .captureChanged = [](HWND capture) { Note(capture != nullptr ? "capture " + TextOf(capture) : "capture none"); },
    .screenSize = ScreenSize,
    .dialogBaseUnits = BaseUnits,
    .pointerPosition = PointerPosition,
    .keyState = KeyState,
    .messageBox = MessageBox,
};

const DisplayBackend display{
    .name = "recording",
    .openDisplay = [] {
      Note("open display");
      return 1;
    },
    .showDialogs = [] { SelectWindowBackend(&recording); },
    .showPicture =
        [](const ShownSheet* sheet) {
          const unsigned char* rgb = sheet->rgb;
          Note("picture " + std::to_string(sheet->width) + "x" + std::to_string(sheet->height) + " first " +
               std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]) + " " +
               sheet->title + " module " + std::to_string(sheet->pixelsPerModule) + " at " + sheet->path);
          return 1;
        },
    .nameDocument = [](const char* name) { Note(std::string("document ") + name); },
};

}  // namespace

extern "C" const DisplayBackend* BrelvoDisplayBackend(void) { return &display; }

// What it was asked, one call a line, oldest first.
extern "C" const char* RecordedBackendCalls(void) { return calls.c_str(); }
