#include "reader/joining/frame_join.h"

#include <algorithm>

#include "reader/finding/picture_search.h"

namespace {

constexpr int kOtherSheetFrames = 4;

bool SamePlace(const SymbolRead& a, const SymbolRead& b) {
  return a.total == b.total && a.parity == b.parity && a.position == b.position;
}

// 1 when the join holds this copy already, or one of its place with the same bytes.
bool Held(const FrameJoin& join, const SymbolRead& symbol) {
  return std::any_of(join.kept.begin(), join.kept.end(),
                     [&](const SymbolRead& s) { return SamePlace(s, symbol) && s.bytes == symbol.bytes; });
}

}  // namespace

int AddToJoin(FrameJoin& join, const std::vector<SymbolRead>& symbols) {
  int added = 0;
  for (const SymbolRead& symbol : symbols) {
    if (!HasHeader(symbol) || Held(join, symbol)) continue;
    join.kept.push_back(symbol);
    ++added;
  }
  if (added > 0) join.sequences = JoinSequences(join.kept, {});
  return added;
}

FrameOutcome ReadFrame(const LumPicture& frame, const LibraryReaders& readers, FrameJoin& join) {
  FrameOutcome outcome;
  if (!IsWholePicture(frame)) return outcome;
  PictureFindings findings;
  findings.readBefore = join.kept;
  findings.lookFirst = join.lastPlaces;
  // Once every sheet in view is whole, a sheet beside them is looked for in
  // one frame of kOtherSheetFrames, not in each: that look is most of a
  // frame's cost.
  findings.otherSheetsToo = join.frames % kOtherSheetFrames == 0;
  findings.oneFrameOfMany = true;
  const int frameIndex = join.frames++;
  SearchPicture(frame, frameIndex, readers, findings);
  outcome.seen = std::move(findings.symbols);
  outcome.read = static_cast<int>(outcome.seen.size());
  outcome.seen.insert(outcome.seen.end(), findings.placed.begin(), findings.placed.end());
  if (!outcome.seen.empty()) {
    join.lastPlaces.clear();
    for (const SymbolRead& s : outcome.seen) join.lastPlaces.push_back(s.where);
  }
  outcome.added = AddToJoin(join, outcome.seen);
  return outcome;
}
