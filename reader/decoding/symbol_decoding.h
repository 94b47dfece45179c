// Our own decoding of a sampled symbol: format and version information with
// their error correction, the mask undone, the codewords collected and
// de-interleaved into blocks, the marking of each block's first data
// codeword undone, Reed-Solomon errors-and-erasures correction per block, and
// the segment parsed (Structured Append header, byte mode, count).
#pragma once

#include <cstdint>
#include <vector>

// A symbol's modules as sampled: dark or light, and how sure (0 unsure to 255 certain).
struct SampledModules {
  int version = 0;
  int side = 0;
  std::vector<std::uint8_t> dark;
  std::vector<std::uint8_t> sureness;
};

// What the sheet tells about a symbol before it is read: every symbol of a
// sheet shares version and level. 0 and '?' when not known.
struct DecodingHints {
  int version = 0;
  char level = '?';
};

// Redundancy every block of a symbol read alone must leave unused: the
// miscorrection it would take to pass then is too unlikely to consider.
int MarginCodewords(int eccLength);

struct OwnDecoding {
  int position = -1, total = -1, parity = -1;  // -1 without a Structured Append header
  char level = '?';
  int mask = -1;
  std::vector<std::uint8_t> bytes;
  int errors = 0;        // codewords mended, over all blocks
  int erasures = 0;      // codewords given to the decoder as unsure
  bool marked = false;    // every block carried the marking
  bool withMargin = false;  // every block kept its margin
};

// Decodes modules. Returns 1 with decoding filled when every block was
// corrected and the segment parsed; 0 otherwise.
int DecodeModules(const SampledModules& modules, const DecodingHints& hints, OwnDecoding& decoding);
