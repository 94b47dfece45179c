// The content record a JPEG travels in, written out here independently of the
// filter's own, for the tests to compare with and to encode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brelvo_test {

// "CNTS:TYPE:image/jpeg;LNG:<n>;BODY:" + jpeg + ";;".
inline std::vector<std::uint8_t> ExpectedRecord(const std::vector<std::uint8_t>& jpeg) {
  const std::string prefix = "CNTS:TYPE:image/jpeg;LNG:" + std::to_string(jpeg.size()) + ";BODY:";
  std::vector<std::uint8_t> record(prefix.begin(), prefix.end());
  record.insert(record.end(), jpeg.begin(), jpeg.end());
  record.push_back(';');
  record.push_back(';');
  return record;
}

}  // namespace brelvo_test
