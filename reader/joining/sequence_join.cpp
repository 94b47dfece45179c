/*
 * Sorts symbols into sequences and takes each through a chain of checks that stops at the first
 * failure, leaving later states at notRun. JoinSequences groups the symbols and settles level and
 * version, then CheckSequence collects one piece for each position, joins the pieces in order and
 * tests parity, record and JPEG. Pieces are pointers, either into the caller's symbols or into
 * slices cut from a zbar set, so both must outlive the join. The helpers report through the
 * JoinedSequence they share.
 */
#include "reader/joining/sequence_join.h"

#include <algorithm>
#include <cstdio>

#include "reader/finding/symbol_geometry.h"
#include "reader/joining/record_check.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Positions are kept from 0 but shown from 1: {0, 4} becomes "1, 5".
std::string PositionList(const std::vector<int>& positions) {
  std::string text;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(positions[i] + 1);
  }
  return text;
}

// The record bytes each full symbol carries, from any symbol but the last; 0
// when only the last was read.
std::size_t FullPayload(const std::vector<const Bytes*>& pieces, int total) {
  // The last symbol may be only partly filled, so its size says nothing about the others and the
  // loop stops before it.
  for (int i = 0; i + 1 < total; ++i) {
    if (pieces[static_cast<std::size_t>(i)] != nullptr) return pieces[static_cast<std::size_t>(i)]->size();
  }
  return 0;
}

// Fills the missing pieces from a joined set that agrees with all read ones.
void FillFromZbar(const std::vector<Bytes>& zbarSets, std::vector<const Bytes*>& pieces, std::vector<Bytes>& slices,
                  JoinedSequence& sequence) {
  // A set has no header, so it must first be cut at the right places: the payload size comes from
  // the pieces already read, and every one of them must then match its slice. The first set that
  // passes fills all the gaps.
  const int total = sequence.total;
  for (const Bytes& set : zbarSets) {
    std::size_t payload = FullPayload(pieces, total);
    // With only the last piece read, the rest of the set must divide evenly among the others: for
    // 3 symbols, a last piece of 40 bytes and a set of 240, (240 - 40) / 2 gives 100 each.
    if (payload == 0 && total > 1 && pieces.back() != nullptr && set.size() > pieces.back()->size() &&
        (set.size() - pieces.back()->size()) % static_cast<std::size_t>(total - 1) == 0) {
      payload = (set.size() - pieces.back()->size()) / static_cast<std::size_t>(total - 1);
    }
    if (total == 1) payload = set.size();
    // The set must reach into the last symbol without running past it: with 3 symbols of 100
    // bytes, from 201 to 300 bytes.
    if (payload == 0 || set.size() <= payload * static_cast<std::size_t>(total - 1) ||
        set.size() > payload * static_cast<std::size_t>(total)) {
      continue;
    }
    bool agrees = true;
    for (int i = 0; i < total && agrees; ++i) {
      const std::size_t start = payload * static_cast<std::size_t>(i);
      const std::size_t end = std::min(set.size(), start + payload);
      const Bytes* piece = pieces[static_cast<std::size_t>(i)];
      agrees = piece == nullptr || (piece->size() == end - start && std::equal(piece->begin(), piece->end(), set.begin() + static_cast<std::ptrdiff_t>(start)));
    }
    if (!agrees) continue;
    // Room for all slices at once, because pieces keeps pointers to them and a reallocation would
    // leave those dangling.
    slices.reserve(static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i) {
      if (pieces[static_cast<std::size_t>(i)] != nullptr) continue;
      const std::size_t start = payload * static_cast<std::size_t>(i);
      const std::size_t end = std::min(set.size(), start + payload);
      slices.emplace_back(set.begin() + static_cast<std::ptrdiff_t>(start), set.begin() + static_cast<std::ptrdiff_t>(end));
      pieces[static_cast<std::size_t>(i)] = &slices.back();
      sequence.fromZbar.push_back(i);
    }
    return;
  }
}

// Takes each position's bytes from the first symbol read there and notes the
// positions whose copies disagree; fills the gaps from a zbar set that agrees.
std::vector<const Bytes*> CollectPieces(const std::vector<const SymbolRead*>& members, const std::vector<Bytes>& zbarSets,
                                        std::vector<Bytes>& slices, JoinedSequence& sequence) {
  const int total = sequence.total;
  std::vector<const Bytes*> pieces(static_cast<std::size_t>(total), nullptr);
  for (const SymbolRead* s : members) {
    // A reference to the slot, so that assigning piece below fills it. The position is used as an
    // index and must lie between 0 and total - 1.
    const Bytes*& piece = pieces[static_cast<std::size_t>(s->position)];
    if (piece == nullptr) {
      // The first copy stays; later ones are only compared with it, and a position is noted once
      // however many copies differ.
      piece = &s->bytes;
    } else if (*piece != s->bytes &&
               std::find(sequence.disagreeing.begin(), sequence.disagreeing.end(), s->position) == sequence.disagreeing.end()) {
      sequence.disagreeing.push_back(s->position);
    }
  }
  // Taken before the gaps are filled, so found lists only positions that a symbol gave; missing is
  // taken afterwards and lists what is still empty.
  for (int i = 0; i < total; ++i) {
    if (pieces[static_cast<std::size_t>(i)] != nullptr) sequence.found.push_back(i);
  }
  if (static_cast<int>(sequence.found.size()) < total) FillFromZbar(zbarSets, pieces, slices, sequence);
  for (int i = 0; i < total; ++i) {
    if (pieces[static_cast<std::size_t>(i)] == nullptr) sequence.missing.push_back(i);
  }
  std::sort(sequence.disagreeing.begin(), sequence.disagreeing.end());
  return pieces;
}

// Every position once, and its copies alike.
bool CheckPositions(JoinedSequence& sequence) {
  // When positions are both missing and disagreeing, the problem names only the missing ones.
  if (!sequence.missing.empty() || !sequence.disagreeing.empty()) {
    sequence.positions = CheckState::failed;
    sequence.problem = !sequence.missing.empty()
                           ? "missing position" + std::string(sequence.missing.size() > 1 ? "s " : " ") + PositionList(sequence.missing)
                           : "position" + std::string(sequence.disagreeing.size() > 1 ? "s " : " ") + PositionList(sequence.disagreeing) +
                                 " read with different bytes";
    return false;
  }
  sequence.positions = CheckState::passed;
  return true;
}

// The headers' parity against the XOR of the joined record.
bool CheckParity(const Bytes& record, JoinedSequence& sequence) {
  // Bytes 0x12, 0x34 and 0x01 give 0x27. The result is stored before it is compared, so a mismatch
  // can still be shown.
  std::uint8_t parity = 0;
  for (std::uint8_t byte : record) parity ^= byte;
  sequence.computedParity = parity;
  if (parity != sequence.parity) {
    sequence.parityCheck = CheckState::failed;
    char text[96];
    std::snprintf(text, sizeof text, "parity check failed: the headers say 0x%02X, the joined bytes give 0x%02X",
                  static_cast<unsigned>(sequence.parity), static_cast<unsigned>(parity));
    sequence.problem = text;
    return false;
  }
  sequence.parityCheck = CheckState::passed;
  return true;
}

// The record's frame, then the JPEG it carries; keeps the body once both pass.
void CheckRecordAndJpeg(const Bytes& record, JoinedSequence& sequence) {
  // A record that fails its frame leaves jpegCheck at notRun, since there is no body to point at.
  std::size_t bodyOffset = 0, bodyLength = 0;
  std::string problem;
  if (!ParseContentRecord(record, bodyOffset, bodyLength, problem)) {
    sequence.recordCheck = CheckState::failed;
    sequence.problem = "record check failed: " + problem;
    return;
  }
  sequence.recordCheck = CheckState::passed;
  if (!CheckJpegDecodes(record.data() + bodyOffset, bodyLength, problem)) {
    sequence.jpegCheck = CheckState::failed;
    sequence.problem = "JPEG check failed: " + problem;
    return;
  }
  sequence.jpegCheck = CheckState::passed;
  sequence.jpeg.assign(record.begin() + static_cast<std::ptrdiff_t>(bodyOffset),
                       record.begin() + static_cast<std::ptrdiff_t>(bodyOffset + bodyLength));
}

// The checks in order; each runs only once those before it passed.
void CheckSequence(const std::vector<const SymbolRead*>& members, const std::vector<Bytes>& zbarSets,
                   JoinedSequence& sequence) {
  // Declared here rather than in CollectPieces because pieces may point into it until the record
  // is built.
  std::vector<Bytes> slices;
  const std::vector<const Bytes*> pieces = CollectPieces(members, zbarSets, slices, sequence);
  if (!CheckPositions(sequence)) return;
  Bytes record;
  // No piece is null here: CheckPositions has already turned away sequences with gaps.
  for (const Bytes* piece : pieces) record.insert(record.end(), piece->begin(), piece->end());
  if (!CheckParity(record, sequence)) return;
  CheckRecordAndJpeg(record, sequence);
}

}  // namespace

std::vector<JoinedSequence> JoinSequences(const std::vector<SymbolRead>& symbols, const std::vector<Bytes>& zbarSets) {
  std::vector<JoinedSequence> sequences;
  // Runs parallel to sequences: members[k] holds the symbols of sequences[k], as pointers into the
  // caller's vector.
  std::vector<std::vector<const SymbolRead*>> members;
  for (const SymbolRead& s : symbols) {
    if (!HasHeader(s)) continue;
    std::size_t k = 0;
    while (k < sequences.size() && !(sequences[k].total == s.total && sequences[k].parity == s.parity)) ++k;
    if (k == sequences.size()) {
      JoinedSequence fresh;
      fresh.total = s.total;
      fresh.parity = s.parity;
      sequences.push_back(fresh);
      members.emplace_back();
    }
    members[k].push_back(&s);
  }
  for (std::size_t k = 0; k < sequences.size(); ++k) {
    JoinedSequence& sequence = sequences[k];
    for (const SymbolRead* s : members[k]) {
      // The first member with a known level decides it for the sequence.
      if (sequence.level == '?') sequence.level = s->level;
      // Only a symbol before the last is sure to be full, so only its byte count can tell the
      // version.
      if (sequence.version == 0 && s->position + 1 < s->total) sequence.version = VersionOfFullPayload(s->level, static_cast<int>(s->bytes.size()));
    }
    // A second pass, so that a symbol's own version counts only when no full payload gave one.
    for (const SymbolRead* s : members[k]) {
      if (sequence.version == 0) sequence.version = s->version;
    }
    CheckSequence(members[k], zbarSets, sequence);
  }
  return sequences;
}
