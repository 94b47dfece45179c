#include "host-windows/caption_fit.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "host-windows/command_line.h"

namespace {

struct CaptionFit {
  std::wstring text;
  SIZE needed{};
  SIZE room{};
};

struct Captions {
  int measured = 0;
  std::string cut;  // UTF-8, for the report
  std::wstring face;
};

// The room a control gives its text inside its client area: a check box or
// radio button draws its box before the text, a push button and a group box
// keep a margin at the sides.
SIZE TextRoom(HWND control, LONG style, bool isButton, HDC dc) {
  RECT client{};
  GetClientRect(control, &client);
  SIZE room{client.right - client.left, client.bottom - client.top};
  if (!isButton) return room;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  const int box = MulDiv(13, dpi, 96);
  const int margin = MulDiv(3, dpi, 96);
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
      room.cx -= box + margin;
      break;
    default:  // push buttons and group boxes
      room.cx -= 2 * margin;
      break;
  }
  return room;
}

// The box that the ink of text covers when drawn with flags into a rectangle
// width pixels wide, from its top left corner: extents include the glyphs'
// side bearings, which are blank.
SIZE InkExtent(HDC like, HGDIOBJ font, const wchar_t* text, UINT flags, int width) {
  RECT bounds{0, 0, width, 0};
  const HDC dc = CreateCompatibleDC(like);
  const HGDIOBJ previousFont = SelectObject(dc, font);
  DrawTextW(dc, text, -1, &bounds, flags | DT_CALCRECT);
  const int w = bounds.right + 8;
  const int h = bounds.bottom + 8;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  SIZE ink{0, 0};
  if (bitmap != nullptr) {
    const HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    RECT place{0, 0, width, h};
    DrawTextW(dc, text, -1, &place, flags | DT_NOCLIP);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if ((pixels[y * w + x] & 0xFFFFFFu) != 0xFFFFFFu) {
          if (x + 1 > ink.cx) ink.cx = x + 1;
          if (y + 1 > ink.cy) ink.cy = y + 1;
        }
      }
    }
    SelectObject(dc, previousBitmap);
    DeleteObject(bitmap);
  }
  SelectObject(dc, previousFont);
  DeleteDC(dc);
  return ink;
}

BOOL CALLBACK MeasureCaption(HWND control, LPARAM context) {
  Captions& captions = *reinterpret_cast<Captions*>(context);
  wchar_t className[16] = {};
  wchar_t text[256] = {};
  GetClassNameW(control, className, 16);
  if (GetWindowTextW(control, text, 256) == 0) return TRUE;
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  const bool isButton = lstrcmpiW(className, L"Button") == 0;
  const bool isStatic = lstrcmpiW(className, L"Static") == 0;
  // Text statics only: not the owner-drawn pane or pictures.
  if (!isButton && !(isStatic && (style & SS_TYPEMASK) <= SS_RIGHT)) return TRUE;

  const HDC dc = GetDC(control);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  if (font == nullptr) font = GetStockObject(SYSTEM_FONT);
  if (captions.face.empty()) {
    const HGDIOBJ previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    captions.face = face;
    SelectObject(dc, previous);
  }
  CaptionFit fit;
  fit.text = text;
  fit.room = TextRoom(control, style, isButton, dc);
  // A static breaks its text into lines at its width; a button keeps one line.
  fit.needed = InkExtent(dc, font, text, DT_EXPANDTABS | (isButton ? DT_SINGLELINE : DT_WORDBREAK), fit.room.cx);
  ReleaseDC(control, dc);

  ++captions.measured;
  if (fit.needed.cx > fit.room.cx || fit.needed.cy > fit.room.cy) {
    const std::string needs = std::to_string(fit.needed.cx) + " x " + std::to_string(fit.needed.cy);
    const std::string has = std::to_string(fit.room.cx) + " x " + std::to_string(fit.room.cy);
    if (!captions.cut.empty()) captions.cut += "; ";
    captions.cut += Joined({"\"", Utf8(fit.text), "\" needs ", needs, " pixels and has ", has});
  }
  return TRUE;
}

}  // namespace

void ReportCaptionFits(HWND dialog) {
  Captions captions;
  EnumChildWindows(dialog, MeasureCaption, reinterpret_cast<LPARAM>(&captions));
  if (captions.cut.empty()) {
    std::printf("every caption is whole (%d captions, font %s)\n", captions.measured, Utf8(captions.face).c_str());
  } else {
    std::printf("captions cut short (font %s): %s\n", Utf8(captions.face).c_str(), captions.cut.c_str());
  }
  std::fflush(stdout);
}
