// The handset content record around the JPEG file.
#pragma once

#include <cstdint>


// The record: "CNTS:TYPE:image/jpeg;LNG:<n>;BODY:" + JPEG bytes + ";;", then a zero
// byte that is not part of it. One heap block of JPEG length + 80 bytes.
struct ContentRecord {
  std::uint8_t* bytes;
  std::uint32_t length;
};

// The record length without the JPEG bytes: the prefix and the trailer.
std::uint32_t framingLength(std::uint32_t jpegLength);

// Reads the temporary JPEG file into a new record. Once opened, the file is
// deleted whatever happens. Returns 1, or 0 (and no record) when the file
// cannot be opened or read whole, or the record cannot be allocated.
int BuildContentRecord(ContentRecord* record);

// Releases the record's block.
void ReleaseContentRecord(ContentRecord* record);
