// The export run: record, segments, parallel encoding, sheet, hand-off.
#include "filter/export_run.h"

#include <cstdio>

#include "filter/content_record.h"
#include "filter/run_end_messages.h"
#include "filter/segment_plan.h"
#include "filter/symbol_sheet.h"
#include "portable_calls.h"
#include "qr/symbol_batch.h"
#include "qr/symbol_tables.h"
#include "settings/filter_settings.h"
#include "state/filter_state.h"
#include "win32.h"

namespace {

void ShowTiming(DWORD encodingTime) {
  char text[80];
  std::snprintf(text, sizeof text, kTimingFormat, static_cast<unsigned>(encodingTime),
                static_cast<unsigned>(kProcessClockTicksPerSecond));
  MessageBoxA(nullptr, text, kTimingCaption, MB_ICONERROR);
}

// What the record and the plan leave in the run's shared state; the record
// pointer only while the run holds it. The parity is taken from the segments,
// which carry it in the low half of their second byte and the high half of
// their third, rather than from a second pass over the record.
void Remember(const ContentRecord& record, const SegmentPlan& plan) {
  filterState.contentRecord = record.bytes;
  filterState.recordLength = record.length;
  filterState.dataCodewords = SymbolCapacity(static_cast<std::uint32_t>(plan.versionIndex),
                                             static_cast<std::uint32_t>(plan.levelIndex));
  filterState.symbolCount = plan.count;
  filterState.parity = static_cast<std::uint8_t>((plan.segments[0][1] << 4) | (plan.segments[0][2] >> 4));
}

void Finish(ContentRecord* record, SymbolSheet* sheet) {
  if (sheet != nullptr) ReleaseSymbolSheet(sheet);
  ReleaseContentRecord(record);
  filterState.contentRecord = nullptr;
}

}  // namespace

void ExportRun(HWND hostWindow) {
  ContentRecord record{};
  if (BuildContentRecord(&record) == 0) return;

  SegmentPlan plan{};
  const std::uint32_t count = PlanSegments(&record, filterSettings.versionIndex, filterSettings.levelIndex, &plan);
  if (count == 0) {
    Finish(&record, nullptr);
    return;
  }
  Remember(record, plan);

  SymbolSheet sheet{};
  if (CreateSymbolSheet(GridShape(count, plan.versionIndex), &sheet) == 0) {
    Finish(&record, nullptr);
    return;
  }

  const DWORD start = ProcessClock();
  EncodeAllSymbols(&plan);
  const DWORD encodingTime = ProcessClock() - start;

  if (plan.succeeded == 0 || DrawSymbols(&sheet, &plan) == 0) {
    MessageBoxW(hostWindow, kExportFailureText, kExportFailureCaption, MB_ICONERROR);
    Finish(&record, &sheet);
    return;
  }
  if (GetKeyState(VK_SHIFT) < 0) ShowTiming(encodingTime);
  // The clipboard was left as it was: the sheet is gone, and the user must
  // know to try again.
  if (HandOffToHost(&sheet, hostWindow) == 0) ShowRunEndMessage(hostWindow, kClipboardBusyText, kRunEndCaption);
  Finish(&record, &sheet);
}
