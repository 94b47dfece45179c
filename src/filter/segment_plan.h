// How many record bytes a symbol carries, and the record's split over
// Structured Append segments.
#pragma once

#include <cstdint>

#include "filter/content_record.h"
#include "qr/symbol_batch.h"

// Record bytes one symbol of (versionIndex, levelIndex) carries: its data
// codewords minus the 4-byte (versions 1 to 9) or 5-byte segment header. Zero or
// less for indexes outside the tables.
std::int32_t symbolPayload(std::int32_t versionIndex, std::int32_t levelIndex);

// Symbols of payload record bytes each (payload above 0) that recordLength
// bytes need.
std::uint32_t SymbolsNeeded(std::uint64_t recordLength, std::int32_t payload);

// The Structured Append parity: the exclusive or of every record byte.
std::uint8_t RecordParity(const ContentRecord* record);

// Fills plan's segments, lengths, levelIndex, versionIndex and count. Returns the
// symbol count, or 0 when the settings are out of range or more than 16 symbols
// would be needed.
std::uint32_t PlanSegments(const ContentRecord* record, std::int32_t versionIndex, std::int32_t levelIndex,
                           SegmentPlan* plan);
