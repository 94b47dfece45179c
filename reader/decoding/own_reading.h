// Our own way of reading one symbol: sampled where its corners roughly are,
// decoded with the sheet's version and level where they are known.
#pragma once

#include "reader/decoding/symbol_decoding.h"
#include "reader/decoding/symbol_look.h"
#include "reader/decoding/symbol_read.h"
#include "reader/picture/lum_picture.h"
#include "reader/picture/picture_warp.h"

// Reads the symbol near corners (top left, top right, bottom right, bottom
// left, in any quarter turn). Without a version in hints it is told from the
// timing patterns, or else taken from guessVersion (0: none); a version
// information that names another is followed. Returns 1 with symbol filled
// (reader own, with the decoding's account).
int ReadOwn(const LumPicture& picture, const Quad& corners, const DecodingHints& hints, int guessVersion, SymbolRead& symbol);

// The same, and look filled with the sampling whose fixed patterns came out
// truest, of whichever version and way was tried (version 0 when no grid
// was laid), with what was read: the look to combine with other looks when
// this one does not read with margin.
int ReadOwnLook(const LumPicture& picture, const Quad& corners, const DecodingHints& hints, int guessVersion, SymbolRead& symbol,
                SymbolLook& look);
