/*
 * Samples a symbol's modules from given corners and decodes them, trying other versions when the
 * first does not fit. The version comes from the hints, else from the timing count, else from
 * guesses around guessVersion. The symbol is written only once a decoding succeeds.
 */
#include "reader/own_reading.h"

#include "reader/module_sampling.h"
#include "reader/symbol_geometry.h"
#include "reader/symbol_layout.h"

namespace {

// Gathers the 18 version bits of one of the two copies, bit 0 lowest.
std::uint32_t VersionWord(const SampledModules& m, int copy) {
  std::uint32_t word = 0;
  for (int bit = 0; bit < 18; ++bit) {
    int at[2][2];
    VersionBitPlaces(m.side, bit, at);
    if (m.dark[static_cast<std::size_t>(at[copy][0] * m.side + at[copy][1])]) word |= 1u << bit;
  }
  return word;
}

}  // namespace

int ReadOwn(const LumPicture& picture, const Quad& corners, const DecodingHints& hints, int guessVersion, SymbolRead& symbol) {
  const int timed = hints.version > 0 ? hints.version : VersionFromTiming(picture, corners);
  if (timed == 0 && guessVersion == 0) return 0;
  // A guess from the finders' distance may be a version or two out under tilt.
  if (timed == 0) {
    // Nearest first: a guess of 5 tries 5, 6, 4, 7, 3. Each try passes its version as a hint, so
    // the call goes only one level deep.
    for (int spread : {0, 1, -1, 2, -2}) {
      const int version = guessVersion + spread;
      DecodingHints tried = hints;
      tried.version = version;
      if (version >= 1 && version <= 40 && ReadOwn(picture, corners, tried, 0, symbol)) return 1;
    }
    return 0;
  }
  int version = timed;
  SampledModules modules;
  Quad fitted;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!SampleSymbol(picture, corners, version, 0, modules, fitted)) return 0;
    OwnDecoding decoding;
    int decoded = DecodeModules(modules, hints, decoding);
    // A soft picture: the same grid once more with the blur partly undone.
    if (!decoded && SampleSymbol(picture, corners, version, 0.6, modules, fitted)) decoded = DecodeModules(modules, hints, decoding);
    if (decoded) {
      symbol = {};
      symbol.position = decoding.position;
      symbol.total = decoding.total;
      symbol.parity = decoding.parity;
      symbol.level = decoding.level;
      symbol.bytes = std::move(decoding.bytes);
      symbol.where = fitted;
      symbol.reader = SymbolReader::own;
      symbol.version = version;
      symbol.own.read = true;
      symbol.own.errors = decoding.errors;
      symbol.own.erasures = decoding.erasures;
      symbol.own.marked = decoding.marked;
      // Only recorded here; a reading without margin is still returned.
      symbol.own.withMargin = decoding.withMargin;
      return 1;
    }
    // Symbols below version 7 carry no version information, and a version given by hint is not
    // overruled.
    if (version < 7 || hints.version > 0) return 0;
    // The version information may know better than the timing count.
    const int told = DecodeVersionInfo(VersionWord(modules, 0), VersionWord(modules, 1));
    // Sampling again at the same version would change nothing.
    if (told == 0 || told == version) return 0;
    version = told;
  }
  return 0;
}
