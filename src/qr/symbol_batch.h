// The parallel encoding of one export's symbols, one thread each.
#pragma once

#include <cstdint>

#include "qr/symbol_bitmap.h"
#include "win32.h"

constexpr int kMaxSymbols = 16;
constexpr int kSegmentCapacity = 3000;

struct SegmentPlan {
  SymbolBitmap bitmaps[kMaxSymbols];
  std::uint8_t segments[kMaxSymbols][kSegmentCapacity];
  std::uint32_t lengths[kMaxSymbols];
  std::int32_t levelIndex;
  std::int32_t versionIndex;
  std::uint32_t count;
  std::int32_t succeeded;
};

struct SymbolJob {
  SymbolBitmap* result;
  const std::uint8_t* segment;
  const std::uint32_t* length;
  const std::int32_t* level;
  const std::int32_t* version;
};

// Thread body: encodes the job's segment into its result slot.
unsigned WINAPI SymbolWorker(void* job);

// Encodes plan->count symbols, one thread each. Returns and stores in
// plan->succeeded 1 when every symbol was made; otherwise frees what was made,
// leaves every slot at kSymbolBitmapFailure and returns 0.
std::int32_t EncodeAllSymbols(SegmentPlan* plan);
