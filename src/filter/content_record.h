// The handset content record and its split over Structured Append symbols.
#pragma once

#include <cstdint>

#include "qr/symbol_batch.h"

// The record: "CNTS:TYPE:image/jpeg;LNG:<n>;BODY:" + JPEG bytes + ";;", then a zero
// byte that is not part of it. One heap block of JPEG length + 80 bytes.
struct ContentRecord {
  std::uint8_t* bytes;
  std::uint32_t length;
};

// The record length without the JPEG bytes: the prefix and the trailer.
std::uint32_t framingLength(std::uint32_t jpegLength);

// Record bytes one symbol of (versionIndex, levelIndex) carries: its data
// codewords minus the 4-byte (versions 1 to 9) or 5-byte segment header. Zero or
// less for indexes outside the tables.
std::int32_t symbolPayload(std::int32_t versionIndex, std::int32_t levelIndex);

// Reads the temporary JPEG file into a new record. Once opened, the file is
// deleted whatever happens. Returns 1, or 0 (and no record) when the file
// cannot be opened or read whole, or the record cannot be allocated.
int BuildContentRecord(ContentRecord* record);

// Releases the record's block.
void ReleaseContentRecord(ContentRecord* record);

// The Structured Append parity: the exclusive or of every record byte.
std::uint8_t RecordParity(const ContentRecord* record);

// Fills plan's segments, lengths, levelIndex, versionIndex and count. Returns the
// symbol count, or 0 when the settings are out of range or more than 16 symbols
// would be needed.
std::uint32_t PlanSegments(const ContentRecord* record, std::int32_t versionIndex, std::int32_t levelIndex,
                           SegmentPlan* plan);

struct GridShapeResult {
  std::int32_t columns;
  std::int32_t rows;
  std::int32_t cell;
};

// Columns, rows and cell size in pixels of the sheet for count symbols; all 0
// for a count outside 1 to 16 or a version index outside 0 to 39.
GridShapeResult GridShape(std::uint32_t count, std::int32_t versionIndex);
