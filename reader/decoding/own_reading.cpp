#include "reader/decoding/own_reading.h"

#include <algorithm>

#include "reader/finding/symbol_geometry.h"
#include "reader/sampling/module_sampling.h"
#include "reader/sampling/symbol_layout.h"

namespace {

std::uint32_t VersionWord(const SampledModules& m, int copy) {
  std::uint32_t word = 0;
  for (int bit = 0; bit < 18; ++bit) {
    int at[2][2];
    VersionBitPlaces(m.side, bit, at);
    if (m.dark[static_cast<std::size_t>(at[copy][0] * m.side + at[copy][1])]) word |= 1u << bit;
  }
  return word;
}

// The share of the timing patterns' modules sampled as they must be: a grid
// laid wrong shows as chance, about a half.
double TimingAgreement(const SampledModules& m) {
  int agree = 0, count = 0;
  for (int k = 8; k <= m.side - 9; ++k) {
    const bool dark = k % 2 == 0;
    agree += (m.dark[static_cast<std::size_t>(6 * m.side + k)] != 0) == dark;
    agree += (m.dark[static_cast<std::size_t>(k * m.side + 6)] != 0) == dark;
    count += 2;
  }
  return count > 0 ? static_cast<double>(agree) / count : 0;
}

// Below this the grid is wrong, and no other way of sampling it helps.
constexpr double kTimingAgreement = 0.6;
// Below this a grid laid along the timing patterns missed them.
constexpr double kFollowedTiming = 0.9;

// The share of the fixed patterns' modules sampled as they are, of those
// not sampled blind: under glare they read by chance.
double FixedAgreement(const SampledModules& m, const std::vector<std::int8_t>& fixed) {
  int agree = 0, count = 0;
  for (std::size_t i = 0; i < fixed.size() && i < m.dark.size(); ++i) {
    if (fixed[i] < 0 || m.sureness[i] == 0) continue;
    agree += m.dark[i] == fixed[i] ? 1 : 0;
    ++count;
  }
  return count > 0 ? static_cast<double>(agree) / count : 0;
}

// Keeps modules as the look when its fixed patterns came out truer than the look's so far.
void KeepTruest(const SampledModules& modules, const std::vector<std::int8_t>& fixed, const Quad& fitted, SymbolLook& look) {
  const double agreement = FixedAgreement(modules, fixed);
  if (look.modules.version != 0 && agreement <= look.fixedAgreement) return;
  look.modules = modules;
  look.fixedAgreement = agreement;
  look.where = fitted;
}

// The ways a symbol is sampled, in order. The plain reading first. A soft
// picture: the same grid with the blur its fixed patterns show undone, or
// partly undone by a fixed share; a bent one: the alignment patterns held
// close to their neighbours; then the far side of a tilted sheet, where
// modules of two pixels or less blur into their neighbours most, with more
// of the blur undone by a fixed share; a page folded or curled inside the
// symbol: each tile of modules moved to follow it, plain and with the blur
// undone; a fold that puts an alignment pattern modules off where its
// neighbours say, where a likeness of it in the data lies nearer; last, a
// fold through a column or row of alignment patterns, which no search near
// a prediction finds: every timing module followed where it is, the
// patterns on the lines placed by them and the lines' bends carried between
// the anchors, as read and with each tile moved on from there. A read
// without margin counts only with a library's backing, so the other ways
// are tried for one with it.
constexpr SamplingStyle kStyles[] = {{},
                                     {.fitBlur = true},
                                     {.sharpen = 0.6},
                                     {.nearAlignment = true},
                                     {.sharpen = 2.0},
                                     {.followBends = true},
                                     {.fitBlur = true, .followBends = true},
                                     {.pastFolds = true},
                                     {.fitBlur = true, .pastFolds = true},
                                     {.timingAnchors = true},
                                     {.followBends = true, .timingAnchors = true}};

// Which of the grids ReadAtVersion lays a style reads, and the grid a
// followed one starts from (itself when laid afresh).
int GridOf(const SamplingStyle& style) {
  if (style.timingAnchors) return style.followBends ? 5 : 4;
  return style.nearAlignment ? 1 : style.followBends ? 2 : style.pastFolds ? 3 : 0;
}
int BaseOf(int grid) { return grid == 2 ? 0 : grid == 5 ? 4 : grid; }

// Samples and decodes at one version, in each style until one reads with
// margin (only the plain one unless allStyles); short of that, the first
// that read. modules keeps the last sampling.
int ReadAtVersion(const LumPicture& picture, const Quad& corners, const DecodingHints& hints, int version, bool allStyles,
                  SymbolRead& symbol, SampledModules& modules, SymbolLook& look) {
  if (version < 1 || version > 40) return 0;
  const std::vector<std::int8_t> fixed = FixedModules(version);
  DecodingHints at = hints;
  at.version = version;
  Quad fitted;
  OwnDecoding decoding;
  // As laid, with the alignment patterns held near, with the bends
  // followed, with the alignment patterns sought past a fold, through the
  // timing lines, and through them with the bends followed.
  SampledGrid grids[6];
  bool laid[6] = {};
  double bestTiming = 0;
  int decoded = 0;
  bool gridWrong = false;
  for (const SamplingStyle& style : kStyles) {
    // A grid judged wrong is laid again only where a fold may have misled
    // it: with the alignment patterns sought past it, or through the timing lines.
    if (gridWrong && !style.pastFolds && !style.timingAnchors) continue;
    const int g = GridOf(style), base = BaseOf(g);
    if (!laid[g] && base != g) {
      if (!laid[base]) continue;
      grids[g] = grids[base];
      FollowBends(picture, grids[g]);
      laid[g] = true;
    }
    if (!laid[g]) {
      if (!SampleGrid(picture, corners, version, style, grids[g])) break;
      laid[g] = true;
    }
    ReadSampledModules(grids[g], style, modules);
    // Laid along the timing patterns, the fixed patterns come out true by
    // how the grid was laid, not by how well the data was met: such a
    // sampling is no look to combine.
    if (!style.timingAnchors) KeepTruest(modules, fixed, grids[g].fitted, look);
    OwnDecoding styleDecoding;
    if (DecodeModules(modules, at, styleDecoding) && (!decoded || styleDecoding.withMargin)) {
      decoded = 1;
      decoding = std::move(styleDecoding);
      fitted = grids[g].fitted;
    }
    if ((decoded && decoding.withMargin) || !allStyles) break;
    // Blur may hide the timing patterns from the plain reading: the grid is
    // judged wrong only when the blur fit does not find them either.
    bestTiming = std::max(bestTiming, TimingAgreement(modules));
    if (style.fitBlur && bestTiming < kTimingAgreement) gridWrong = true;
    // Timing lines followed that do not read back as they must leave
    // nothing to follow the bends from: a grid laid along them that is
    // right shows them all but a few modules.
    if (style.timingAnchors && !style.followBends && TimingAgreement(modules) < kFollowedTiming) break;
  }
  if (!decoded) return 0;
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
  symbol.own.withMargin = decoding.withMargin;
  return 1;
}

// At the sheet's version when known; else at the one the timing patterns
// count, the version information names, or near the finders' guess.
int ReadVersions(const LumPicture& picture, const Quad& corners, const DecodingHints& hints, int guessVersion, SymbolRead& symbol,
                 SymbolLook& look) {
  SampledModules modules;
  if (hints.version > 0) return ReadAtVersion(picture, corners, hints, hints.version, true, symbol, modules, look);
  const int timed = VersionFromTiming(picture, corners);
  const int first = timed > 0 ? timed : guessVersion;
  if (first < 1 || first > 40) return 0;
  if (ReadAtVersion(picture, corners, hints, first, true, symbol, modules, look)) return 1;
  // The version information may know better than the timing count or the
  // finders' distance; without it, a guess under tilt may be a version or two out.
  const int told = first >= 7 && modules.side > 0 ? DecodeVersionInfo(VersionWord(modules, 0), VersionWord(modules, 1)) : 0;
  if (told > 0 && told != first && ReadAtVersion(picture, corners, hints, told, true, symbol, modules, look)) return 1;
  if (timed > 0) return 0;
  // Version information read through a grid a version out is as often
  // chance as not: the neighbouring versions are tried all the same. Blur
  // and small modules put the finders' own module size a tenth or more out,
  // and the version guessed from their distance apart up to three.
  for (int spread : {1, -1, 2, -2, 3, -3}) {
    const int version = guessVersion + spread;
    if (version != told && ReadAtVersion(picture, corners, hints, version, true, symbol, modules, look)) return 1;
  }
  return 0;
}

}  // namespace

int ReadOwn(const LumPicture& picture, const Quad& corners, const DecodingHints& hints, int guessVersion, SymbolRead& symbol) {
  SymbolLook look;
  return ReadOwnLook(picture, corners, hints, guessVersion, symbol, look);
}

int ReadOwnLook(const LumPicture& picture, const Quad& corners, const DecodingHints& hints, int guessVersion, SymbolRead& symbol,
                SymbolLook& look) {
  look = {};
  const int read = ReadVersions(picture, corners, hints, guessVersion, symbol, look);
  if (read) {
    look.read = true;
    look.position = symbol.position;
    look.total = symbol.total;
    look.parity = symbol.parity;
    look.bytes = symbol.bytes;
  }
  return read;
}
