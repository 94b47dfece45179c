// How many record bytes a symbol carries, and the record's split over
// Structured Append segments.
#include <cstring>

#include "filter/segment_plan.h"
#include "qr/symbol_tables.h"

namespace {

// Versions 1 to 9 count the byte-mode segment in 8 bits, the rest in 16.
constexpr std::int32_t kLastShortCountVersion = 8;

std::uint32_t HeaderSize(std::int32_t versionIndex) { return versionIndex <= kLastShortCountVersion ? 4 : 5; }

bool SettingsInRange(std::int32_t versionIndex, std::int32_t levelIndex) {
  return versionIndex >= 0 && versionIndex < kVersionCount && levelIndex >= 0 && levelIndex < kLevelCount;
}

}  // namespace

std::int32_t symbolPayload(std::int32_t versionIndex, std::int32_t levelIndex) {
  const auto capacity = static_cast<std::int32_t>(
      SymbolCapacity(static_cast<std::uint32_t>(versionIndex), static_cast<std::uint32_t>(levelIndex)));
  return capacity - static_cast<std::int32_t>(HeaderSize(versionIndex));
}

std::uint32_t SymbolsNeeded(std::uint64_t recordLength, std::int32_t payload) {
  const auto perSymbol = static_cast<std::uint64_t>(payload);
  const std::uint64_t count = (recordLength + perSymbol - 1) / perSymbol;
  return count > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(count);
}

std::uint8_t RecordParity(const ContentRecord* record) {
  std::uint8_t parity = 0;
  for (std::uint32_t i = 0; i < record->length; ++i) parity ^= record->bytes[i];
  return parity;
}

std::uint32_t PlanSegments(const ContentRecord* record, std::int32_t versionIndex, std::int32_t levelIndex,
                           SegmentPlan* plan) {
  // Settings from a damaged file have no capacity; refuse them before any
  // division by it.
  if (!SettingsInRange(versionIndex, levelIndex)) return 0;
  const std::int32_t payload = symbolPayload(versionIndex, levelIndex);
  if (payload <= 0) return 0;
  const std::uint64_t length = record->length;
  const auto perSymbol = static_cast<std::uint64_t>(payload);
  if (length == 0 || perSymbol * kMaxSymbols < length) return 0;
  const std::uint32_t count = SymbolsNeeded(length, payload);

  const std::uint8_t parity = RecordParity(record);
  const std::uint32_t header = HeaderSize(versionIndex);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t offset = i * perSymbol;
    const auto carried = static_cast<std::uint32_t>(length - offset < perSymbol ? length - offset : perSymbol);
    const bool partial = carried < perSymbol;
    std::uint8_t* segment = plan->segments[i];
    segment[0] = static_cast<std::uint8_t>(0x30 + i);
    segment[1] = static_cast<std::uint8_t>(((count - 1) << 4) | (parity >> 4));
    segment[2] = static_cast<std::uint8_t>(((parity & 0x0F) << 4) | 0x04);
    if (header == 4) {
      segment[3] = static_cast<std::uint8_t>(carried);
    } else {
      segment[3] = static_cast<std::uint8_t>(carried >> 8);
      segment[4] = static_cast<std::uint8_t>(carried & 0xFF);
    }
    // A partial last segment takes the record's terminating zero with it: the
    // terminator and the bits that complete its byte.
    const std::uint32_t copied = carried + (partial ? 1 : 0);
    std::memcpy(segment + header, record->bytes + offset, copied);
    plan->lengths[i] = header + copied;
  }
  plan->levelIndex = levelIndex;
  plan->versionIndex = versionIndex;
  plan->count = count;
  return count;
}
