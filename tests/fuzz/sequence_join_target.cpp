// What the readers hand brelvo-read as any bytes: symbols with any header and
// any contents, and sets zbar joined, joined into sequences and checked. The
// join must account for every position of every sequence exactly once, run
// its checks in order and stop at the first that fails, and give a JPEG only
// from a record that passed all of them; the record check on its own must
// agree with the record's framing byte for byte.
//
// The input, read front to back until it runs out:
//   1 byte     the number of symbols (the low 5 bits)
//   per symbol 6 bytes: position (signed), total (signed), parity (signed,
//              -1 being no header), level (low 2 bits: L M Q H), version,
//              payload length; then that many payload bytes
//   1 byte     the number of zbar sets (the low 2 bits)
//   per set    2 bytes of length (little-endian), then that many bytes
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_targets.h"
#include "reader/joining/record_check.h"
#include "reader/joining/sequence_join.h"

namespace {

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  bool Byte(std::uint8_t& value) {
    if (at >= size) return false;
    value = data[at++];
    return true;
  }
  std::vector<std::uint8_t> Bytes(std::size_t count) {
    const std::size_t taken = std::min(count, size - at);
    std::vector<std::uint8_t> bytes(data + at, data + at + taken);
    at += taken;
    return bytes;
  }
};

// The record's own framing, built again from the body the check found.
bool FramingAgrees(const std::vector<std::uint8_t>& record) {
  std::size_t bodyOffset = 0;
  std::size_t bodyLength = 0;
  std::string problem;
  if (ParseContentRecord(record, bodyOffset, bodyLength, problem) == 0) return !problem.empty();
  if (bodyOffset > record.size() || bodyLength > record.size() - bodyOffset) return false;
  const std::string head = "CNTS:TYPE:image/jpeg;LNG:" + std::to_string(bodyLength) + ";BODY:";
  if (bodyOffset != head.size() || record.size() != bodyOffset + bodyLength + 2) return false;
  return std::equal(head.begin(), head.end(), record.begin()) && record[record.size() - 2] == ';' &&
         record.back() == ';';
}

bool IsAscending(const std::vector<int>& positions) {
  return std::adjacent_find(positions.begin(), positions.end(), std::greater_equal<int>()) == positions.end();
}

// Every position in exactly one of found, missing and fromZbar; each check run
// only after the one before passed; a problem told exactly when one failed.
bool SequenceHolds(const JoinedSequence& s) {
  if (s.total < 1 || s.total > 16 || s.parity < 0 || s.parity > 255) return false;
  std::vector<int> seen(static_cast<std::size_t>(s.total), 0);
  for (const std::vector<int>* list : {&s.found, &s.missing, &s.fromZbar}) {
    for (const int position : *list) {
      if (position < 0 || position >= s.total) return false;
      ++seen[static_cast<std::size_t>(position)];
    }
  }
  if (std::any_of(seen.begin(), seen.end(), [](int count) { return count != 1; })) return false;
  if (!IsAscending(s.found) || !IsAscending(s.missing) || !IsAscending(s.disagreeing)) return false;
  const CheckState order[] = {s.positions, s.parityCheck, s.recordCheck, s.jpegCheck};
  bool failed = false;
  for (std::size_t i = 0; i < 4; ++i) {
    const bool earlierPassed = i == 0 || order[i - 1] == CheckState::passed;
    if (!earlierPassed && order[i] != CheckState::notRun) return false;
    if (earlierPassed && order[i] == CheckState::notRun) return false;
    failed = failed || order[i] == CheckState::failed;
  }
  if (failed == s.problem.empty()) return false;
  if ((s.positions == CheckState::passed) != (s.missing.empty() && s.disagreeing.empty())) return false;
  if (s.parityCheck == CheckState::passed && s.computedParity != s.parity) return false;
  return IsWhole(s) == !s.jpeg.empty();
}

}  // namespace

int FuzzSequenceJoin(const std::uint8_t* data, std::size_t size) {
  Input input{data, size};
  std::vector<SymbolRead> symbols;
  std::uint8_t count = 0;
  if (input.Byte(count)) {
    for (int i = 0; i < (count & 31); ++i) {
      std::uint8_t header[6];
      bool whole = true;
      for (std::uint8_t& byte : header) whole = whole && input.Byte(byte);
      if (!whole) break;
      SymbolRead symbol;
      symbol.position = static_cast<std::int8_t>(header[0]);
      symbol.total = static_cast<std::int8_t>(header[1]);
      symbol.parity = header[2] == 0xFF ? -1 : header[2];
      symbol.level = "LMQH"[header[3] & 3];
      symbol.version = header[4];
      symbol.bytes = input.Bytes(header[5]);
      symbols.push_back(symbol);
    }
  }
  std::vector<std::vector<std::uint8_t>> zbarSets;
  std::uint8_t sets = 0;
  if (input.Byte(sets)) {
    for (int i = 0; i < (sets & 3); ++i) {
      std::uint8_t low = 0;
      std::uint8_t high = 0;
      if (!input.Byte(low) || !input.Byte(high)) break;
      zbarSets.push_back(input.Bytes(static_cast<std::size_t>(low | high << 8)));
    }
  }

  for (const SymbolRead& symbol : symbols) {
    if (!FramingAgrees(symbol.bytes)) return 0;
  }
  for (const std::vector<std::uint8_t>& set : zbarSets) {
    if (!FramingAgrees(set)) return 0;
  }
  const std::vector<JoinedSequence> sequences = JoinSequences(symbols, zbarSets);
  for (std::size_t k = 0; k < sequences.size(); ++k) {
    if (!SequenceHolds(sequences[k])) return 0;
    // One sequence per total and parity.
    for (std::size_t j = 0; j < k; ++j) {
      if (sequences[j].total == sequences[k].total && sequences[j].parity == sequences[k].parity) return 0;
    }
  }
  const auto headed = std::count_if(symbols.begin(), symbols.end(), HasHeader);
  return headed == 0 ? (sequences.empty() ? 1 : 0) : (sequences.empty() ? 0 : 1);
}
