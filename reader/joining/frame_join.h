// Joining the frames of a camera as they come: the symbols of every frame are
// kept, each new frame adds the positions still missing under the rules that
// join photos (each position once, copies byte for byte alike, keyed by total
// and parity, the record and its JPEG checked once a sequence is whole), and
// each frame is searched only for what is still missing, first where the
// frame before showed its symbols.
#pragma once

#include <vector>

#include "reader/decoding/symbol_read.h"
#include "reader/finding/library_readers.h"
#include "reader/joining/sequence_join.h"
#include "reader/picture/lum_picture.h"

struct FrameJoin {
  // Each (total, parity, position) as first read, and any later copy of it
  // whose bytes differ (which the join then names).
  std::vector<SymbolRead> kept;
  std::vector<Quad> lastPlaces;  // where the last frame that showed symbols showed them
  std::vector<JoinedSequence> sequences;  // the kept symbols joined and checked
  int frames = 0;
};

struct FrameOutcome {
  // Every symbol this frame showed, where it lies: those read in it first
  // (read of them), then those read before that its sheet's grid placed.
  std::vector<SymbolRead> seen;
  int read = 0;
  int added = 0;  // how many the join did not hold
};

// Adds to join what symbols brings that it lacks, and joins again when that
// is anything; returns how many were added.
int AddToJoin(FrameJoin& join, const std::vector<SymbolRead>& symbols);

// Reads one frame (our own reading and any library readers gives) for what
// join still lacks and adds it.
FrameOutcome ReadFrame(const LumPicture& frame, const LibraryReaders& readers, FrameJoin& join);
