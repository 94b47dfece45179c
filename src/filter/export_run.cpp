// The export run: record, segments, parallel encoding, sheet, hand-off.
#include "filter/export_run.h"

#include <cstdio>

#include "filter/content_record.h"
#include "filter/filter_state.h"
#include "filter/symbol_sheet.h"
#include "platform/win32.h"
#include "qr/symbol_batch.h"
#include "qr/symbol_tables.h"
#include "settings/filter_settings.h"

namespace {

void ShowTiming(DWORD encodingTime) {
  char text[80];
  std::snprintf(text, sizeof text, kTimingFormat, static_cast<unsigned>(encodingTime),
                static_cast<unsigned>(kProcessClockTicksPerSecond));
  MessageBoxA(nullptr, text, kTimingCaption, MB_ICONERROR);
}

// What the record and the plan leave in the run's shared state; the record
// pointer only while the run holds it.
void Remember(const ContentRecord& record, std::uint32_t count) {
  filterState.contentRecord = record.bytes;
  filterState.recordLength = record.length;
  filterState.dataCodewords = SymbolCapacity(static_cast<std::uint32_t>(filterSettings.versionIndex),
                                             static_cast<std::uint32_t>(filterSettings.levelIndex));
  filterState.symbolCount = count;
  filterState.parity = RecordParity(&record);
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
  Remember(record, count);

  SymbolSheet sheet{};
  if (CreateSymbolSheet(GridShape(count, plan.versionIndex), &sheet) == 0) {
    Finish(&record, nullptr);
    return;
  }

  const DWORD start = ProcessClock();
  EncodeAllSymbols(&plan);
  const DWORD encodingTime = ProcessClock() - start;

  if (plan.succeeded == 0 || DrawSymbols(&sheet, &plan) == 0) {
    MessageBoxA(hostWindow, kExportFailureText, kExportFailureCaption, MB_ICONERROR);
    Finish(&record, &sheet);
    return;
  }
  if (GetKeyState(VK_SHIFT) < 0) ShowTiming(encodingTime);
  HandOffToHost(&sheet, hostWindow);
  Finish(&record, &sheet);
}
