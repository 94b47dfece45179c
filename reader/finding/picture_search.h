// Finding every symbol of a picture: zxing-cpp over the whole picture first,
// and while a sequence in it is still short of symbols (or none was found),
// harder ways, cheapest first: the sheet's regular grid predicted from the
// symbols already read and each cell read on its own; the picture enlarged,
// thresholded, and with one threshold; the regions outlined by finder
// patterns we locate ourselves; and zbar, whose joined sets are kept and whose
// symbol places are read again by zxing-cpp. zxing-cpp 1.4 keeps only a few
// candidates per picture, so on a whole sheet it reads one or two symbols and
// the grid the rest. A sequence made whole does not end the search: the
// regions of finder patterns where no symbol was read are still looked at, so
// that a second sheet or a symbol of no sheet in the same picture is seen.
// A picture whose finder patterns outline more symbols than sheets hold is
// searched no further once that is seen: that work, ours and the libraries',
// grows much faster than its symbols.
#pragma once


#include <cstdint>
#include <vector>

#include "reader/decoding/symbol_look.h"
#include "reader/decoding/symbol_read.h"
#include "reader/finding/library_readers.h"
#include "reader/picture/lum_picture.h"

struct PictureFindings {
  std::vector<SymbolRead> symbols;                    // every distinct symbol read, with or without a header
  std::vector<std::vector<std::uint8_t>> zbarJoined;  // complete sets as zbar joined them
  // Symbols of earlier pictures of the same view (a camera's frames): their
  // positions count as read, so the grid reads only the others, and a
  // picture in which nothing is missing any more is left as soon as one of
  // its symbols places its sheet.
  std::vector<SymbolRead> readBefore;
  // Where symbols lay in the picture before: each is read first, our own way,
  // before any search of the whole picture.
  std::vector<Quad> lookFirst;
  // Symbols of readBefore that this picture shows where its sheet's grid
  // puts them, placed there without being read again.
  std::vector<SymbolRead> placed;
  // A frame may show a sheet not read before beside one read whole: the
  // search goes on past whole sheets to every finder pattern outside them.
  bool otherSheetsToo = false;
  // One frame of many (a camera's): the searches that only a bent page needs
  // (finder patterns seen on fewer rows, cells moved onto their own finder
  // patterns) are left out, for they cost more than the next frame does.
  bool oneFrameOfMany = false;
  bool tooManyOutlines = false;                       // the search stopped: more symbols than sheets hold
  std::vector<SymbolLook> looks;  // places our own reading read without margin or not at all, as sampled
};

// The libraries are those readers gives (none for our own reading alone).
void SearchPicture(const LumPicture& picture, int pictureIndex, const LibraryReaders& readers, PictureFindings& findings);
