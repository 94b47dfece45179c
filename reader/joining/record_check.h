// The checks on a joined record that the readers do not make: the content
// record's frame and the JPEG inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// "CNTS:TYPE:image/jpeg;LNG:<n>;BODY:" + n bytes + ";;" and nothing after.
// Returns 1 with the body's offset and length, or 0 with what is wrong.
int ParseContentRecord(const std::vector<std::uint8_t>& record, std::size_t& bodyOffset, std::size_t& bodyLength,
                       std::string& problem);

// The body runs from a JPEG start-of-image marker to an end-of-image marker
// and decodes whole without the JPEG library warning about it. Returns 1, or
// 0 with what is wrong.
int CheckJpegDecodes(const std::uint8_t* jpeg, std::size_t length, std::string& problem);
