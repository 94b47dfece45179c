/*
 * Encodes the segments of a plan in parallel and makes the result all or nothing. Each worker
 * writes just the bitmap slot its job points to and reads the level and version that the jobs
 * share, so no lock is needed. The parent waits for every started worker before it reads a slot,
 * closes a handle or leaves the frame that holds the jobs.
 */
#include "qr/symbol_batch.h"

#include "win32.h"

unsigned WINAPI SymbolWorker(void* argument) {
  const auto* job = static_cast<const SymbolJob*>(argument);
  *job->result = EncodeSymbolBitmap(*job->length, *job->level, job->segment, *job->version);
  _endthreadex(0);
  return 0;
}

std::int32_t EncodeAllSymbols(SegmentPlan* plan) {
  if (plan == nullptr) return 0;
  // A count outside 1 to 16 would run past the plan's arrays.
  if (plan->count == 0 || plan->count > static_cast<std::uint32_t>(kMaxSymbols)) {
    for (SymbolBitmap& slot : plan->bitmaps) slot = kSymbolBitmapFailure;
    plan->succeeded = 0;
    return 0;
  }
  const std::uint32_t count = plan->count;

  // Jobs and handles stay in this frame until every worker has ended.
  SymbolJob jobs[kMaxSymbols];
  HANDLE threads[kMaxSymbols] = {};
  unsigned threadIds[kMaxSymbols] = {};
  // Packed without gaps because the wait takes no null handles, while threads stays indexed by
  // symbol.
  HANDLE started[kMaxSymbols] = {};
  DWORD startedCount = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    // Set before the thread exists, so a slot whose thread never starts still reads as failed.
    plan->bitmaps[k] = kSymbolBitmapFailure;
    jobs[k] = SymbolJob{&plan->bitmaps[k], plan->segments[k], &plan->lengths[k], &plan->levelIndex,
                        &plan->versionIndex};
    threads[k] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SymbolWorker, &jobs[k], 0, &threadIds[k]));
    if (threads[k] != nullptr) started[startedCount++] = threads[k];
  }

  if (startedCount != 0) WaitForMultipleObjects(startedCount, started, TRUE, INFINITE);

  std::int32_t succeeded = 1;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (plan->bitmaps[k] == kSymbolBitmapFailure || threads[k] == nullptr) succeeded = 0;
  }
  for (std::uint32_t k = 0; k < count; ++k) {
    // _endthreadex leaves the thread's handle open, so it is closed here.
    if (threads[k] != nullptr) CloseHandle(threads[k]);
  }
  plan->succeeded = succeeded;
  if (succeeded == 1) return 1;

  // One failed symbol fails the batch: nothing made is kept.
  for (std::uint32_t k = 0; k < count; ++k) {
    if (plan->bitmaps[k] != kSymbolBitmapFailure) {
      GlobalFree(plan->bitmaps[k]);
      plan->bitmaps[k] = kSymbolBitmapFailure;
    }
  }
  return 0;
}
