/*
 * Pools several looks at one symbol into a single reading. ReadLooksTogether drops looks whose
 * fixed modules agree too poorly, sorts the rest truest first and groups them with LooksAlike.
 * Each group of two or more goes to ReadCombinedLooks, which has CombineLooks add up the votes
 * module by module and decodes the sum. The groups hold pointers into the caller's looks, so
 * nothing is copied until a result is built, and a group that fails at one of these steps simply
 * adds no reading.
 */
#include "reader/joining/look_combining.h"

#include <algorithm>
#include <cmath>

#include "reader/sampling/symbol_layout.h"

namespace {

// A module counts as seen surely from this sureness on.
constexpr std::uint8_t kSure = 128;
// Two looks at one symbol differ in few of the data modules both saw
// surely, those of two symbols in about half.
constexpr double kMostDiffering = 0.15;
// ... of at least this share of the data modules.
constexpr double kLeastSeen = 0.1;

// Equal sizes of side times side let the loops below index both looks with one i; the version must
// be at least 1 before it is used to ask for the fixed modules.
bool SameShape(const SampledModules& a, const SampledModules& b) {
  const std::size_t count = static_cast<std::size_t>(a.side) * static_cast<std::size_t>(a.side);
  return a.version >= 1 && a.version == b.version && a.side == b.side && a.dark.size() == count && b.dark.size() == count &&
         a.sureness.size() == count && b.sureness.size() == count;
}

bool SameReading(const SymbolRead& combined, const SymbolLook& look) {
  return combined.position == look.position && combined.total == look.total && combined.parity == look.parity &&
         combined.bytes == look.bytes;
}

}  // namespace

// Fixed modules are the same in every symbol of a version, so only data modules can tell two
// symbols apart. With 1000 data modules, at least 100 must be seen surely by both looks, and of
// 100 seen at most 15 may differ.
int LooksAlike(const SampledModules& a, const SampledModules& b) {
  if (!SameShape(a, b)) return 0;
  const std::vector<std::int8_t> fixed = FixedModules(a.version);
  int data = 0, seen = 0, differing = 0;
  for (std::size_t i = 0; i < fixed.size(); ++i) {
    if (fixed[i] >= 0) continue;
    ++data;
    if (a.sureness[i] < kSure || b.sureness[i] < kSure) continue;
    ++seen;
    differing += a.dark[i] != b.dark[i] ? 1 : 0;
  }
  return seen > 0 && seen >= kLeastSeen * data && differing <= kMostDiffering * seen ? 1 : 0;
}

int CombineLooks(const std::vector<const SampledModules*>& looks, SampledModules& combined) {
  combined = {};
  if (looks.size() < 2) return 0;
  // Each look is measured against the first only, which also gives the sum its version and side.
  for (std::size_t k = 1; k < looks.size(); ++k) {
    if (!LooksAlike(*looks[0], *looks[k])) return 0;
  }
  const SampledModules& first = *looks[0];
  const std::size_t count = first.dark.size();
  SampledModules sum;
  sum.version = first.version;
  sum.side = first.side;
  sum.dark.resize(count);
  sum.sureness.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    double vote = 0;  // dark positive, light negative, one a look's full sureness
    // A dark look at sureness 255 votes +1 and a light one at 128 about -0.5: the sum is dark,
    // with sureness 127. Three full dark votes reach 3 and are capped at 255. A tie comes out
    // light with sureness 0.
    for (const SampledModules* look : looks) vote += (look->dark[i] ? 1.0 : -1.0) * look->sureness[i] / 255.0;
    sum.dark[i] = vote > 0 ? 1 : 0;
    sum.sureness[i] = static_cast<std::uint8_t>(std::lround(std::min(std::fabs(vote), 1.0) * 255));
  }
  combined = std::move(sum);
  return 1;
}

int ReadCombinedLooks(const std::vector<const SymbolLook*>& looks, const DecodingHints& hints, SymbolRead& symbol) {
  std::vector<const SampledModules*> modules;
  for (const SymbolLook* look : looks) modules.push_back(&look->modules);
  SampledModules combined;
  if (!CombineLooks(modules, combined)) return 0;
  OwnDecoding decoding;
  // Errors in a combination could come from mixing two symbols, so a decoding without margin is
  // refused here.
  if (!DecodeModules(combined, hints, decoding) || !decoding.withMargin) return 0;
  SymbolRead read;
  read.picture = looks[0]->picture;
  read.position = decoding.position;
  read.total = decoding.total;
  read.parity = decoding.parity;
  read.level = decoding.level;
  read.bytes = std::move(decoding.bytes);
  read.where = looks[0]->where;
  read.reader = SymbolReader::own;
  read.version = combined.version;
  read.pass = SearchPass::combinedLooks;
  read.own.read = true;
  read.own.errors = decoding.errors;
  read.own.erasures = decoding.erasures;
  read.own.marked = decoding.marked;
  read.own.withMargin = true;
  read.backing = SymbolRead::Backing::ownMargin;
  // A look that failed alone has no say; one that succeeded must match in header and bytes, or
  // symbol is left untouched.
  for (const SymbolLook* look : looks) {
    if (look->read && !SameReading(read, *look)) return 0;
  }
  symbol = std::move(read);
  return 1;
}

std::vector<SymbolRead> ReadLooksTogether(const std::vector<SymbolLook>& looks, const DecodingHints& hints) {
  // The truest looks first, so that each symbol keeps a picture's best.
  std::vector<const SymbolLook*> order;
  for (const SymbolLook& look : looks) {
    if (look.modules.version >= 1 && look.fixedAgreement >= kLeastLookAgreement) order.push_back(&look);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const SymbolLook* a, const SymbolLook* b) { return a->fixedAgreement > b->fixedAgreement; });
  std::vector<std::vector<const SymbolLook*>> symbols;
  for (const SymbolLook* look : order) {
    // The front of a group is its truest look, because order is sorted before grouping starts.
    auto alike = std::find_if(symbols.begin(), symbols.end(), [&](const std::vector<const SymbolLook*>& group) {
      return LooksAlike(group.front()->modules, look->modules) == 1;
    });
    if (alike == symbols.end()) {
      symbols.push_back({look});
      continue;
    }
    // A second look from the same picture is dropped, so a group's size counts different pictures
    // and the test for two below means two pictures.
    const bool pictureSeen = std::any_of(alike->begin(), alike->end(), [&](const SymbolLook* l) { return l->picture == look->picture; });
    if (!pictureSeen) alike->push_back(look);
  }
  std::vector<SymbolRead> reads;
  for (const std::vector<const SymbolLook*>& group : symbols) {
    SymbolRead read;
    if (group.size() >= 2 && ReadCombinedLooks(group, hints, read)) reads.push_back(std::move(read));
  }
  return reads;
}
