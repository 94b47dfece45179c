// What the sheet maker's worker calls in its module: judge a picture file's
// header, lend the filter the decoded picture, run the filter with the web
// back end showing its dialog in the page, and hand the sheet over.
#include <emscripten.h>

#include <cstdint>
#include <new>
#include <string>

#include "common/picture_input/picture_header.h"
#include "host-common/lent_picture.h"
#include "host-web/maker/sheet_taker.h"
#include "interface/host_interface.h"
#include "platform/backends/web/web_backend.h"

namespace {

LentPicture picture;
TakenSheet sheet;
std::string answer;

// The formats the header check knows; the browser decodes more (WebP, HEIC),
// whose size is judged once decoded, before the filter sees a pixel.
constexpr PictureFormats kJudgedFormats = kBrelvoFormats;

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out;
}

}  // namespace

extern "C" {

// {"format":..,"width":..,"height":..} for a file the header check reads whole,
// {"format":"other"} for one it does not know, {"refusal":..} when the
// header's size is beyond the limits or the file is cut short.
EMSCRIPTEN_KEEPALIVE const char* brelvo_judge_picture(const std::uint8_t* bytes, int size) {
  PictureHeader header;
  std::string reason;
  bool tooLarge = false;
  if (size > 0 && CheckPictureHeader(bytes, static_cast<std::size_t>(size), kJudgedFormats, header, reason,
                                     tooLarge) == 1) {
    answer = "{\"format\":\"" + std::string(FormatName(header.format)) + "\",\"width\":" +
             std::to_string(header.width) + ",\"height\":" + std::to_string(header.height) + "}";
  } else if (tooLarge || header.format != PictureFormat::unknown) {
    answer = std::string("{\"refusal\":\"") + (tooLarge ? "cannot use picture " : "cannot read picture ") +
             "\",\"reason\":\"" + Escaped(reason) + "\"}";
  } else {
    answer = "{\"format\":\"other\"}";
  }
  return answer.c_str();
}

// The words for a decoded size beyond the limits, or "".
EMSCRIPTEN_KEEPALIVE const char* brelvo_size_refusal(int width, int height) {
  answer = PictureTooLarge(width, height) ? TooLargeReason(width, height) : std::string();
  return answer.c_str();
}

// Room for the picture the filter is lent: width * 3 bytes a row (blue, green,
// red), top row first. Null when there is no memory for it.
EMSCRIPTEN_KEEPALIVE std::uint8_t* brelvo_lend_picture(int width, int height) {
  picture = LentPicture{};
  if (width <= 0 || height <= 0 || PictureTooLarge(width, height)) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> pixels;
  if (bytes > pixels.max_size()) return nullptr;
  pixels.resize(bytes);
  picture.width = width;
  picture.height = height;
  picture.pixels = std::move(pixels);
  return picture.pixels.data();
}

// One run of the filter on the lent picture. Returns the number of sheets the
// host window took (0 or 1); brelvo_sheet_* then give it.
EMSCRIPTEN_KEEPALIVE int brelvo_run_filter(int shiftDown) {
  sheet = TakenSheet{};
  SelectWebBackend();
  SetWebShiftState(shiftDown != 0);
  HWND host = CreateSheetTaker(&sheet);
  if (host != nullptr && picture.width > 0) {
    LendPicture(&picture);
    HostImage image{picture.width, picture.height};
    HostCallbacks callbacks{FetchLentRow};
    FilterProc(host, &image, 0, &callbacks);
    LendPicture(nullptr);
  }
  if (host != nullptr) DestroyWindow(host);
  ReleaseClipboardSheet();
  picture = LentPicture{};
  return sheet.white.empty() ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE int brelvo_sheet_width() { return sheet.width; }
EMSCRIPTEN_KEEPALIVE int brelvo_sheet_height() { return sheet.height; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* brelvo_sheet_white() { return sheet.white.data(); }
EMSCRIPTEN_KEEPALIVE const char* brelvo_sheet_error() { return sheet.error.c_str(); }

}  // extern "C"

// The filter's entry in this module, which the host calls as a loader would.
extern "C" void BrelvoAttachModule();

int main() {
  BrelvoAttachModule();
  return 0;
}
