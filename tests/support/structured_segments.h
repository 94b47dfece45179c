// Test inputs for the symbol batch: segments laid out as the segment planner
// lays them out (Structured Append header, byte-mode count, data, and a zero
// terminator byte when the data does not fill the symbol), and records to cut.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qr/symbol_batch.h"
#include "qr/symbol_tables.h"

namespace brelvo_test {

inline std::uint32_t SegmentHeaderSize(std::int32_t versionIndex) { return versionIndex <= 8 ? 4 : 5; }

inline std::uint32_t SegmentPayload(std::int32_t versionIndex, ErrorLevel level) {
  return SymbolCapacity(static_cast<std::uint32_t>(versionIndex), static_cast<std::uint32_t>(level)) -
         SegmentHeaderSize(versionIndex);
}

// Bytes that look like a JPEG body: no long runs, every value present.
inline std::vector<std::uint8_t> TestRecord(std::size_t length, std::uint32_t seed) {
  std::vector<std::uint8_t> record(length);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::uint8_t& byte : record) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return record;
}

inline std::uint8_t Parity(const std::vector<std::uint8_t>& record) {
  std::uint8_t parity = 0;
  for (std::uint8_t byte : record) parity ^= byte;
  return parity;
}

// Writes segment `position` of `total` carrying `data` into out; returns its length.
inline std::uint32_t WriteSegment(std::uint32_t position, std::uint32_t total, std::uint8_t parity,
                                  const std::uint8_t* data, std::uint32_t dataLength, std::int32_t versionIndex,
                                  ErrorLevel level, std::uint8_t* out) {
  std::uint32_t n = 0;
  out[n++] = static_cast<std::uint8_t>(0x30 + position);
  out[n++] = static_cast<std::uint8_t>(((total - 1) << 4) | (parity >> 4));
  out[n++] = static_cast<std::uint8_t>(((parity & 0x0F) << 4) | 0x04);
  if (SegmentHeaderSize(versionIndex) == 5) out[n++] = static_cast<std::uint8_t>(dataLength >> 8);
  out[n++] = static_cast<std::uint8_t>(dataLength);
  for (std::uint32_t i = 0; i < dataLength; ++i) out[n++] = data[i];
  if (dataLength < SegmentPayload(versionIndex, level)) out[n++] = 0x00;
  return n;
}

// A plan holding record cut into as many symbols of (versionIndex, level) as
// it needs; the record must need 16 or fewer. Every slot starts as null so
// that a test sees which ones the batch wrote.
inline std::unique_ptr<SegmentPlan> PlanFor(const std::vector<std::uint8_t>& record, std::int32_t versionIndex,
                                            ErrorLevel level) {
  auto plan = std::make_unique<SegmentPlan>();
  const std::uint32_t payload = SegmentPayload(versionIndex, level);
  const auto length = static_cast<std::uint32_t>(record.size());
  const std::uint32_t total = (length + payload - 1) / payload;
  const std::uint8_t parity = Parity(record);
  for (std::uint32_t i = 0; i < total; ++i) {
    const std::uint32_t offset = i * payload;
    const std::uint32_t dataLength = length - offset < payload ? length - offset : payload;
    plan->lengths[i] = WriteSegment(i, total, parity, record.data() + offset, dataLength, versionIndex, level,
                                    plan->segments[i]);
  }
  for (SymbolBitmap& slot : plan->bitmaps) slot = nullptr;
  plan->levelIndex = level;
  plan->versionIndex = versionIndex;
  plan->count = total;
  plan->succeeded = -1;
  return plan;
}

}  // namespace brelvo_test
