// Symbol bitmaps and the parallel encoding of one export's symbols.
#pragma once

#include <cstdint>

#include "win32.h"
#include "qr/symbol_tables.h"

constexpr int kMaxSymbols = 16;
constexpr int kSegmentCapacity = 3000;

// A movable global memory block holding a packed 1-bit bitmap: a 40-byte header,
// two colour entries (black, white), then the rows bottom-up.
using SymbolBitmap = HGLOBAL;
inline const SymbolBitmap kSymbolBitmapFailure = reinterpret_cast<SymbolBitmap>(static_cast<std::intptr_t>(-1));
constexpr int kSymbolBitmapHeaderSize = 48;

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

// One segment to one symbol bitmap, or kSymbolBitmapFailure.
SymbolBitmap EncodeSymbolBitmap(std::uint32_t length, ErrorLevel level, const std::uint8_t* bytes,
                                std::int32_t versionRequest);

// Thread body: encodes the job's segment into its result slot.
unsigned WINAPI SymbolWorker(void* job);

// Encodes plan->count symbols, one thread each. Returns and stores in
// plan->succeeded 1 when every symbol was made; otherwise frees what was made,
// leaves every slot at kSymbolBitmapFailure and returns 0.
std::int32_t EncodeAllSymbols(SegmentPlan* plan);
