// What the export tests share: real JPEG files of an exact length at the
// temporary path, a host window that takes the sheet off the clipboard when its
// command arrives, a clipboard kept from the filter, and the cells of a sheet
// as images for the readers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "automation_messages.h"
#include "filter/grid_shape.h"
#include "portable_calls.h"
#include "state/filter_state.h"
#include "support/qr_readers.h"
#include "support/scratch_directory.h"
#include "test_probes.h"
#include "win32.h"

namespace export_test {

// A real JPEG of exactly length bytes (a comment marker makes up the length;
// its varied bytes give the record every byte value), or empty when none that
// short can be made (under about 150 bytes). In jpeg_of_length.cpp: the JPEG
// library's header and the platform's cannot meet in one file.
std::vector<std::uint8_t> JpegOfLength(std::size_t length);

inline bool FileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// A temporary directory that holds the run's temporary JPEG path.
class TempJpegPath {
 public:
  TempJpegPath() {
    std::snprintf(filterState.tempJpegPath, sizeof filterState.tempJpegPath, "%s",
                  directory_.file("TEMP.jpg").c_str());
  }
  std::string path() const { return filterState.tempJpegPath; }

  // Writes bytes as the run's own JPEG, as its compression would.
  bool Write(const std::vector<std::uint8_t>& bytes) const {
    std::FILE* file = OpenFileStream(filterState.tempJpegPath, "wb");
    if (file == nullptr) return false;
    const bool written =
        (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) && std::fflush(file) == 0;
    const bool noted = written && NoteRunJpeg(file, static_cast<long>(bytes.size())) == 1;
    return std::fclose(file) == 0 && noted;
  }

 private:
  ScratchDirectory directory_;
};

// What the host window saw when the command arrived.
struct HostCapture {
  int commands = 0;
  DWORD clipboardSequence = 0;
  std::size_t boxesShown = 0;
  int width = 0;
  int height = 0;
  int stride = 0;
  int bitsPerPixel = 0;
  bool bottomUp = false;
  std::vector<std::uint8_t> pixels;
};

// Reads a section the way a host does: its size, bit depth, row order and
// pixels. Returns its pixel memory, or null (capture untouched) for anything
// that is not a live section.
inline const std::uint8_t* CaptureSection(HGDIOBJ bitmap, HostCapture* capture) {
  DIBSECTION section{};
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof section, &section) != static_cast<int>(sizeof section)) {
    return nullptr;
  }
  capture->width = section.dsBm.bmWidth;
  capture->height = section.dsBm.bmHeight;
  capture->stride = section.dsBm.bmWidthBytes;
  capture->bitsPerPixel = section.dsBm.bmBitsPixel;
  capture->bottomUp = section.dsBmih.biHeight > 0;
  const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
  capture->pixels.assign(bits, bits + static_cast<std::size_t>(capture->stride) * capture->height);
  return bits;
}

inline HostCapture* activeCapture = nullptr;

inline LRESULT HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == 10008 && HIWORD(wParam) == 0 && lParam == 0 && activeCapture) {
    HostCapture& capture = *activeCapture;
    ++capture.commands;
    capture.clipboardSequence = GetClipboardSequenceNumber();
    capture.boxesShown = AutomationMessageBoxes().size();
    if (OpenClipboard(window)) {
      CaptureSection(GetClipboardData(CF_BITMAP), &capture);
      CloseClipboard();
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A top-level host window that fills capture on every command 10008.
class HostWindow {
 public:
  explicit HostWindow(HostCapture* capture) {
    static const ATOM atom = [] {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = HostWindowProc;
      windowClass.lpszClassName = "BrelvoExportTestHost";
      return RegisterClassA(&windowClass);
    }();
    activeCapture = capture;
    if (atom != 0) {
      window_ = CreateWindowExA(0, "BrelvoExportTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr,
                                nullptr, nullptr, nullptr);
    }
  }
  ~HostWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
    activeCapture = nullptr;
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND handle() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// Cell index of a captured 32-bit bottom-up sheet, scaled for the readers.
inline brelvo_test::LumImage CellImage(const HostCapture& sheet, const GridShapeResult& grid, int index, int scale) {
  brelvo_test::LumImage image;
  const int left = (index % grid.columns) * grid.cell;
  const int top = (index / grid.columns) * grid.cell;
  const std::uint8_t* bottomRow =
      sheet.pixels.data() + static_cast<std::size_t>(sheet.height - top - grid.cell) * sheet.stride + left * 4;
  brelvo_test::LumFromBgra32(bottomRow, grid.cell, grid.cell, sheet.stride, scale, &image);
  return image;
}

// Pixel (x, y) of the captured sheet, y from the top, as B | G << 8 | R << 16 | A << 24.
inline std::uint32_t SheetPixel(const HostCapture& sheet, int x, int y) {
  const int row = sheet.bottomUp ? sheet.height - 1 - y : y;
  std::uint32_t value = 0;
  std::memcpy(&value, sheet.pixels.data() + static_cast<std::size_t>(row) * sheet.stride + x * 4, 4);
  return value;
}

// Keeps the clipboard from the filter while it lives: held open, as by another
// program, or failing to open at all.
class UnavailableClipboard {
 public:
  explicit UnavailableClipboard(bool heldByAnother) : heldByAnother_(heldByAnother) {
    if (heldByAnother_) {
      EXPECT_TRUE(OpenClipboard(nullptr)) << "the clipboard was free before";
    } else {
      PlatformFailOpenClipboard(true);
    }
  }
  ~UnavailableClipboard() {
    if (heldByAnother_) {
      CloseClipboard();
    } else {
      PlatformFailOpenClipboard(false);
    }
  }
  UnavailableClipboard(const UnavailableClipboard&) = delete;
  UnavailableClipboard& operator=(const UnavailableClipboard&) = delete;

 private:
  bool heldByAnother_;
};

// Clears the clipboard so that a test starts from a known state.
inline void EmptyTheClipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

}  // namespace export_test
