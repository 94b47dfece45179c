// Joining what every picture and both readers gave back into sequences, one
// per total and parity, and checking each: every position once, duplicates
// byte for byte alike, the parity, the record's frame, the JPEG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/decoding/symbol_read.h"

enum class CheckState { notRun, passed, failed };

struct JoinedSequence {
  int total = 0;
  int parity = 0;
  int version = 0;   // 0 when no symbol showed it
  char level = '?';
  std::vector<int> found;        // 0-based positions read, ascending
  std::vector<int> missing;      // 0-based positions no reader gave
  std::vector<int> disagreeing;  // positions read with different bytes
  std::vector<int> fromZbar;     // positions filled from a set zbar joined
  CheckState positions = CheckState::notRun;  // each position once, copies alike
  CheckState parityCheck = CheckState::notRun;
  CheckState recordCheck = CheckState::notRun;
  CheckState jpegCheck = CheckState::notRun;
  std::string problem;            // the first failed check, in words
  std::vector<std::uint8_t> jpeg;  // the body, only when every check passed
  int computedParity = -1;        // XOR of the joined record, once joined
};

inline bool IsWhole(const JoinedSequence& s) { return s.jpegCheck == CheckState::passed; }

// Groups the symbols with a header by (total, parity), in the order first
// seen, joins and checks each. zbarSets are complete sets zbar joined without
// headers: one fills a sequence's missing positions only when it agrees with
// every symbol read of it.
std::vector<JoinedSequence> JoinSequences(const std::vector<SymbolRead>& symbols,
                                          const std::vector<std::vector<std::uint8_t>>& zbarSets);
