// The export after the dialog, 16 full version 40-L symbols: our run from the
// temporary file to the sheet on the clipboard and the host's command, against
// the same job done with libqrencode (file read into a record, the record cut
// into 16 payloads, each encoded on its own thread, the symbols drawn into a
// 32-bit sheet of the same size), both in this run. Prints the ratio.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "filter/export_run.h"
#include "ratio_reporter.h"
#include "settings/filter_settings.h"
#include "state/filter_state.h"
#include "win32.h"

namespace {

// Compares two complete export jobs that start from the same temporary file, rewritten before each
// iteration with the clock stopped. Our side runs against a small host window that counts the
// commands it receives, and afterwards the count and the sheet's size on the clipboard are
// checked. The peer side builds the record, encodes it and draws the sheet by hand. Both depend on
// the temporary path that the main function sets before it starts the run.
constexpr int kSymbols = 16;
constexpr std::int32_t kVersionIndex = 39;
// The 2956 data codewords of version 40-L less the 5 header bytes of a Structured Append segment.
constexpr std::uint32_t kPayload = 2951;
// A record of exactly 16 payloads: 47216 bytes with a 38-byte framing.
constexpr std::uint32_t kJpegLength = kSymbols * kPayload - 38;
// A symbol has 4 * 39 + 21 = 177 modules a side; 4 quiet modules on each edge make 185, and four
// cells make a sheet of 740.
constexpr int kCell = 4 * kVersionIndex + 29;
constexpr int kSheetSide = 4 * kCell;

const std::vector<std::uint8_t>& JpegBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(kJpegLength);
    std::uint32_t state = 2024;
    for (std::uint8_t& byte : b) {
      state = state * 1664525u + 1013904223u;
      byte = static_cast<std::uint8_t>(state >> 24);
    }
    return b;
  }();
  return bytes;
}

// Writes the JPEG as the run's own, as its compression would.
bool PlaceJpeg() {
  std::FILE* file = std::fopen(filterState.tempJpegPath, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(JpegBytes().data(), 1, kJpegLength, file) == kJpegLength &&
                       std::fflush(file) == 0 && NoteRunJpeg(file, static_cast<long>(kJpegLength)) == 1;
  return std::fclose(file) == 0 && written;
}

int commandsTaken = 0;

// Counts the one command the bench waits for and does nothing else with it, so hardly any host
// time enters the measurement. Other messages get the default handling.
LRESULT QuietHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == 10008) {
    ++commandsTaken;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The last run's sheet: one module a pixel, 4 by 4 cells of a symbol with its quiet zone.
bool SheetOnClipboardIsWhole() {
  if (!OpenClipboard(nullptr)) return false;
  BITMAP sheet{};
  const HANDLE bitmap = GetClipboardData(CF_BITMAP);
  // The bitmap belongs to the clipboard, so it is examined before closing and not deleted here.
  // Only its dimensions are compared, not its pixels.
  const bool read = bitmap != nullptr && GetObjectA(bitmap, sizeof sheet, &sheet) == sizeof sheet;
  CloseClipboard();
  return read && sheet.bmWidth == kSheetSide && sheet.bmHeight == kSheetSide;
}

void OurExportRun(benchmark::State& state) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = QuietHost;
  windowClass.lpszClassName = "BrelvoBenchHost";
  RegisterClassA(&windowClass);
  const HWND host = CreateWindowExA(0, "BrelvoBenchHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                    nullptr, nullptr, nullptr);
  filterSettings.versionIndex = kVersionIndex;
  filterSettings.levelIndex = 0;
  // The benchmark library may call this function several times while it settles the iteration
  // count, so the global counter restarts along with the local one.
  commandsTaken = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!PlaceJpeg()) state.SkipWithError("cannot write the temporary file");
    state.ResumeTiming();
    ExportRun(host);
    ++runs;
  }
  if (commandsTaken != runs) state.SkipWithError("a run did not reach the host");
  if (!SheetOnClipboardIsWhole()) state.SkipWithError("the sheet on the clipboard is not 4 by 4 symbols");
  DestroyWindow(host);
}

// The peer's job: same file, same record, same 16 payloads, same sheet.
void QrencodeExport(benchmark::State& state) {
  // Allocated once outside the loop; only the refill and the drawing are timed.
  std::vector<std::uint32_t> sheet(static_cast<std::size_t>(kSheetSide) * kSheetSide);
  for (auto _ : state) {
    state.PauseTiming();
    if (!PlaceJpeg()) state.SkipWithError("cannot write the temporary file");
    state.ResumeTiming();
    std::FILE* file = std::fopen(filterState.tempJpegPath, "rb");
    std::vector<std::uint8_t> record(kJpegLength + 80);
    // With the five-digit length 47178 the prefix is 36 characters, and the closing two semicolons
    // bring the framing to 38. The terminating zero is overwritten by the file's first byte.
    const int prefix = std::snprintf(reinterpret_cast<char*>(record.data()), 80,
                                     "CNTS:TYPE:image/jpeg;LNG:%u;BODY:", kJpegLength);
    const std::size_t got = std::fread(record.data() + prefix, 1, kJpegLength, file);
    std::fclose(file);
    std::remove(filterState.tempJpegPath);
    std::memcpy(record.data() + prefix + got, ";;", 2);

    QRcode* codes[kSymbols] = {};
    std::vector<std::thread> threads;
    threads.reserve(kSymbols);
    for (int i = 0; i < kSymbols; ++i) {
      threads.emplace_back([&, i] {
        // Slices follow each other without gaps: the last starts at 15 * 2951 = 44265 and ends at
        // 47216, the end of the record.
        codes[i] = QRcode_encodeData(static_cast<int>(kPayload), record.data() + i * kPayload, kVersionIndex + 1,
                                     QR_ECLEVEL_L);
      });
    }
    for (std::thread& thread : threads) thread.join();

    // Only dark modules are written below, so without this the previous iteration's symbols would
    // show through.
    std::fill(sheet.begin(), sheet.end(), 0xFFFFFFFFu);
    for (int i = 0; i < kSymbols; ++i) {
      if (codes[i] == nullptr) {
        state.SkipWithError("libqrencode failed");
        continue;
      }
      const int side = codes[i]->width;
      // Symbols fill the sheet row by row, and the 4 skips the quiet zone. Symbol 6 is in column
      // 2, row 1, so it starts at left 374, top 189.
      const int left = (i % 4) * kCell + 4;
      const int top = (i / 4) * kCell + 4;
      for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
          // The lowest bit of a libqrencode module is its colour, 1 for dark; the other bits
          // describe the module's role and must be masked off.
          if (codes[i]->data[r * side + c] & 1) sheet[static_cast<std::size_t>(top + r) * kSheetSide + left + c] = 0;
        }
      }
      QRcode_free(codes[i]);
    }
    benchmark::DoNotOptimize(sheet.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  TakeSmokeFlag(argc, argv);
  AddCase("export16_40L/ours_export_run", benchmark::kMillisecond, {}, OurExportRun);
  AddCase("export16_40L/libqrencode_16_threads", benchmark::kMillisecond, {}, QrencodeExport);
  // A writable array, because mkdtemp replaces the X characters in place.
  char directory[] = "/tmp/brelvo-export-bench-XXXXXX";
  if (mkdtemp(directory) == nullptr) return 1;
  // Must be set before the run starts, as both cases write and read this path. Registering them
  // above does not execute them yet.
  std::snprintf(filterState.tempJpegPath, sizeof filterState.tempJpegPath, "%s/TEMP.jpg", directory);
  RatioReporter reporter;
  RunBenchmarks(argc, argv, reporter);
  std::printf("hardware_concurrency: %u\n", std::thread::hardware_concurrency());
  reporter.PrintRatio("ours export run / libqrencode export on 16 threads: ", "export16_40L/ours_export_run",
                      "export16_40L/libqrencode_16_threads");
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  std::remove(filterState.tempJpegPath);
  // A directory can only be removed when empty, so the file has to go first.
  std::remove(directory);
  benchmark::Shutdown();
  return reporter.ExitStatus();
}
