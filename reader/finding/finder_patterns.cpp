#include "reader/finding/finder_patterns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

// Chance look-alikes in the data of a large sheet run into the thousands;
// past this many candidates the picture is a texture, not a sheet.
constexpr std::size_t kMaxCandidates = 20000;
// Grouping looks at this many patterns at most, those seen on most rows.
constexpr std::size_t kMaxPatterns = 200;

bool Dark(const LumPicture& p, int x, int y) {
  return p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)] < 128;
}

// Five runs dark, light, dark, light, dark in the ratio 1:1:3:1:1.
bool FinderRatio(const int runs[5]) {
  const int total = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
  if (total < 7) return false;
  const double unit = total / 7.0, slack = unit * 0.6;
  for (int i : {0, 1, 3, 4}) {
    if (std::fabs(runs[i] - unit) > slack) return false;
  }
  return std::fabs(runs[2] - 3 * unit) <= 3 * slack;
}

// Checks the column through (x, y) for the same pattern; returns the centre
// row, or -1.
double CrossCheckColumn(const LumPicture& p, int x, int y, int total) {
  if (!Dark(p, x, y)) return -1;
  int runs[5] = {};
  int up = y;
  while (up >= 0 && Dark(p, x, up)) --up, ++runs[2];
  while (up >= 0 && !Dark(p, x, up) && runs[1] <= total) --up, ++runs[1];
  while (up >= 0 && Dark(p, x, up) && runs[0] <= total) --up, ++runs[0];
  int down = y + 1;
  while (down < p.height && Dark(p, x, down)) ++down, ++runs[2];
  while (down < p.height && !Dark(p, x, down) && runs[3] <= total) ++down, ++runs[3];
  while (down < p.height && Dark(p, x, down) && runs[4] <= total) ++down, ++runs[4];
  if (!FinderRatio(runs)) return -1;
  const int vertical = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
  if (vertical > 2 * total || 2 * vertical < total) return -1;
  return (down - runs[4] - runs[3]) - runs[2] / 2.0;
}

// Adds a sighting on row y to the pattern it is of, or as a new one; 0 when
// there are too many.
int NoteSighting(PlanePoint centre, double module, int y, std::vector<FinderPattern>& patterns, std::vector<int>& firstRows) {
  // The first pattern this one is seen again of. Those first seen two dozen
  // modules of rows ago or more lie too far above to be.
  auto near = patterns.end();
  for (std::size_t k = patterns.size(); k-- > 0 && firstRows[k] >= y - 24 * module;) {
    const FinderPattern& f = patterns[k];
    if (std::hypot(f.centre.x - centre.x, f.centre.y - centre.y) < 2 * module && std::fabs(f.module - module) < module) {
      near = patterns.begin() + static_cast<std::ptrdiff_t>(k);
    }
  }
  if (near == patterns.end()) {
    if (patterns.size() >= kMaxCandidates) return 0;
    patterns.push_back({centre, module, 1});
    firstRows.push_back(y);
    return 1;
  }
  // Running mean over the rows that saw it.
  const double n = near->rows;
  near->centre = {(near->centre.x * n + centre.x) / (n + 1), (near->centre.y * n + centre.y) / (n + 1)};
  near->module = (near->module * n + module) / (n + 1);
  ++near->rows;
  return 1;
}

}  // namespace

std::vector<FinderPattern> FindFinderPatterns(const LumPicture& p, std::size_t* found, std::vector<FinderPattern>* fewerRows) {
  std::vector<FinderPattern> patterns;
  if (found != nullptr) *found = 0;
  if (fewerRows != nullptr) fewerRows->clear();
  if (!IsWholePicture(p)) return patterns;
  std::vector<int> firstRows;  // the row each pattern was first seen on, ascending
  for (int y = 0; y < p.height; ++y) {
    int runs[5] = {};
    int count = 0;  // runs completed, up to five kept
    const std::uint8_t* row = p.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width);
    for (int start = 0; start < p.width;) {
      // One run of like pixels, from start to x - 1.
      const bool dark = row[start] < 128;
      int x = start + 1;
      while (x < p.width && (row[x] < 128) == dark) ++x;
      const int length = x - start;
      start = x;
      if (count == 5) {
        for (int i = 0; i < 4; ++i) runs[i] = runs[i + 1];
        count = 4;
      }
      if (count > 0 || dark) runs[count++] = length;
      if (count < 5 || !dark || !FinderRatio(runs)) continue;
      const int total = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
      const double cx = x - runs[4] - runs[3] - runs[2] / 2.0;
      const double cy = CrossCheckColumn(p, static_cast<int>(cx), y, total);
      // Not told when there are too many: a texture says nothing of how many symbols there are.
      if (cy >= 0 && !NoteSighting({cx, cy}, total / 7.0, y, patterns, firstRows)) return {};
    }
  }
  // A real pattern's centre square is three modules of rows tall; chance
  // look-alikes in the data are seen on far fewer.
  const auto seenOnFew = [](const FinderPattern& f) { return f.rows < std::max(2.0, 1.5 * f.module); };
  if (fewerRows != nullptr) {
    // Modules of two pixels or so, blurred and thresholded, leave a real
    // centre square on as few rows as its module is pixels.
    for (const FinderPattern& f : patterns) {
      if (seenOnFew(f) && f.rows >= std::max(2.0, f.module)) fewerRows->push_back(f);
    }
    std::stable_sort(fewerRows->begin(), fewerRows->end(),
                     [](const FinderPattern& a, const FinderPattern& b) { return a.rows / a.module > b.rows / b.module; });
    if (fewerRows->size() > kMaxPatterns) fewerRows->resize(kMaxPatterns);
  }
  patterns.erase(std::remove_if(patterns.begin(), patterns.end(), seenOnFew), patterns.end());
  if (found != nullptr) *found = patterns.size();
  if (patterns.size() > kMaxPatterns) {
    // Real ones are seen on about as many rows as they are pixels tall.
    std::stable_sort(patterns.begin(), patterns.end(), [](const FinderPattern& a, const FinderPattern& b) {
      return a.rows / a.module > b.rows / b.module;
    });
    patterns.resize(kMaxPatterns);
  }
  return patterns;
}

namespace {

struct ScoredTriple {
  FinderTriple triple;
  double misfit = 0;  // how far from a right angle with equal legs and a whole version
};

// The patterns by their x, to find those near a place without looking at all.
struct PatternsByX {
  std::vector<const FinderPattern*> sorted;
};

PatternsByX SortByX(const std::vector<FinderPattern>& patterns) {
  PatternsByX byX;
  for (const FinderPattern& f : patterns) byX.sorted.push_back(&f);
  std::sort(byX.sorted.begin(), byX.sorted.end(), [](const FinderPattern* a, const FinderPattern* b) { return a->centre.x < b->centre.x; });
  return byX;
}

// Calls visit for each pattern closer than distance to p.
template <typename Visit>
void ForEachNear(const PatternsByX& byX, PlanePoint p, double distance, Visit visit) {
  auto first = std::lower_bound(byX.sorted.begin(), byX.sorted.end(), p.x - distance,
                                [](const FinderPattern* f, double x) { return f->centre.x < x; });
  for (auto it = first; it != byX.sorted.end() && (*it)->centre.x < p.x + distance; ++it) {
    if (std::hypot((*it)->centre.x - p.x, (*it)->centre.y - p.y) < distance) visit(**it);
  }
}

bool PatternNear(const PatternsByX& byX, PlanePoint p, double distance) {
  bool near = false;
  ForEachNear(byX, p, distance, [&](const FinderPattern&) { near = true; });
  return near;
}

// Scores A as the top left corner with B and C as its neighbours: 1 and the
// outlined symbol when they fit one.
int ScoreTriple(const FinderPattern& A, const FinderPattern& B, const FinderPattern& C, const PatternsByX& patterns,
                ScoredTriple& scored) {
  if (std::max({A.module, B.module, C.module}) > 1.3 * std::min({A.module, B.module, C.module})) return 0;
  const double module = (A.module + B.module + C.module) / 3;
  const double abx = B.centre.x - A.centre.x, aby = B.centre.y - A.centre.y;
  const double acx = C.centre.x - A.centre.x, acy = C.centre.y - A.centre.y;
  const double ab = std::hypot(abx, aby), ac = std::hypot(acx, acy);
  const double legs = std::fabs(ab - ac) / std::max(ab, ac);
  const double cosine = std::fabs(abx * acx + aby * acy) / (ab * ac);
  // A tilted sheet shortens one leg and opens or closes the angle.
  if (legs > 0.25 || cosine > 0.3) return 0;
  // Centres are side - 7 modules apart, and a side is 4 * version + 17.
  const double apart = (ab + ac) / 2 / module;
  const double version = (apart - 10) / 4;
  // Under tilt the patterns' own sizes differ, and so the estimate strays.
  const double rounded = std::clamp(std::round(version), 1.0, 40.0);
  // Upright, the centres lie close to a whole version's distance apart: to a
  // module and a half, and a share of the distance, for the patterns' modules
  // are measured no closer than a few hundredths, and slight tilt shrinks
  // the far ones.
  const double squareSlack = 1.5 + 0.02 * apart;
  if (std::fabs(version - rounded) > 0.15 * rounded + 1 ||
      (legs < 0.08 && cosine < 0.1 && std::fabs(version - rounded) * 4 > squareSlack)) {
    return 0;
  }
  // The symbol's top right lies clockwise from its top left.
  const bool clockwise = abx * acy - aby * acx > 0;
  const FinderPattern& right = clockwise ? B : C;
  const FinderPattern& down = clockwise ? C : B;
  const double rx = right.centre.x - A.centre.x, ry = right.centre.y - A.centre.y;
  const double dx = down.centre.x - A.centre.x, dy = down.centre.y - A.centre.y;
  // The bottom right corner has no finder pattern.
  if (PatternNear(patterns, {A.centre.x + rx + dx, A.centre.y + ry + dy}, 3 * module)) return 0;
  // Centres sit 3.5 modules in from the symbol's edges.
  const double out = 3.5 / (4 * rounded + 10);
  scored.triple.module = module;
  const PlanePoint o = A.centre;
  auto at = [&](double u, double v) { return PlanePoint{o.x + u * rx + v * dx, o.y + u * ry + v * dy}; };
  scored.triple.corners.corner[0] = at(-out, -out);
  scored.triple.corners.corner[1] = at(1 + out, -out);
  scored.triple.corners.corner[2] = at(1 + out, 1 + out);
  scored.triple.corners.corner[3] = at(-out, 1 + out);
  scored.triple.finder[0] = A;
  scored.triple.finder[1] = right;
  scored.triple.finder[2] = down;
  scored.misfit = legs + cosine + std::fabs(version - rounded) / 10;
  return 1;
}

// Best fits first; a symbol outlined twice is kept once. Twice means corner
// for corner: a wrong pattern of a neighbour may outline nearly the same
// middle with a better score, and must not hide the right outline.
std::vector<FinderTriple> DropRepeats(std::vector<ScoredTriple> found) {
  std::stable_sort(found.begin(), found.end(),
                   [](const ScoredTriple& x, const ScoredTriple& y) { return x.misfit < y.misfit; });
  // Those kept, by the square of the picture their first corner lies in: a
  // repeat lies in the same square or one beside it.
  double largest = 0;
  for (const ScoredTriple& s : found) largest = std::max(largest, s.triple.module);
  const double square = std::max(1.0, 5 * largest);
  auto key = [&](long long column, long long row) { return column * 1000003LL + row; };
  std::unordered_map<long long, std::vector<std::size_t>> kept;
  std::vector<FinderTriple> triples;
  for (const ScoredTriple& s : found) {
    const PlanePoint* c = s.triple.corners.corner;
    const auto column = static_cast<long long>(std::floor(c[0].x / square)), row = static_cast<long long>(std::floor(c[0].y / square));
    bool again = false;
    for (long long dy = -1; dy <= 1 && !again; ++dy)
      for (long long dx = -1; dx <= 1 && !again; ++dx) {
        const auto near = kept.find(key(column + dx, row + dy));
        if (near == kept.end()) continue;
        again = std::any_of(near->second.begin(), near->second.end(), [&](std::size_t k) {
          const FinderTriple& t = triples[k];
          for (int i = 0; i < 4; ++i) {
            if (std::hypot(t.corners.corner[i].x - c[i].x, t.corners.corner[i].y - c[i].y) >= 5 * t.module) return false;
          }
          return true;
        });
      }
    if (again) continue;
    kept[key(column, row)].push_back(triples.size());
    triples.push_back(s.triple);
  }
  return triples;
}

}  // namespace

namespace {

// The farthest apart two patterns of one symbol lie, in the first one's
// modules: ScoreTriple takes a version 40 and some to spare, legs a quarter
// apart and modules up to 1.3 times each other, under 280.
constexpr double kLongestLeg = 300;
// Where the third pattern may lie from the place that makes a right angle
// with equal legs, as a share of the leg: legs a quarter apart and the angle
// off by the cosine ScoreTriple allows come within half a leg of it.
constexpr double kThirdReach = 0.5;
// A sheet's outlines, chance ones in its data too, stay under ten thousand;
// a page of many small symbols in rows makes tens of thousands.
constexpr std::size_t kMaxOutlines = 20000;

}  // namespace

std::vector<FinderTriple> GroupFinderPatterns(const std::vector<FinderPattern>& patterns, bool* tooMany) {
  if (tooMany != nullptr) *tooMany = false;
  // Each with its patterns' places in the list, so that ties keep one order.
  std::vector<std::pair<std::array<std::size_t, 3>, ScoredTriple>> found;
  const PatternsByX byX = SortByX(patterns);
  auto place = [&](const FinderPattern& f) { return static_cast<std::size_t>(&f - patterns.data()); };
  for (const FinderPattern& A : patterns) {
    ForEachNear(byX, A.centre, kLongestLeg * A.module, [&](const FinderPattern& B) {
      if (&B == &A) return;
      const double legX = B.centre.x - A.centre.x, legY = B.centre.y - A.centre.y;
      const double reach = kThirdReach * std::hypot(legX, legY);
      // The leg turned a quarter either way; each pair once, from its first pattern.
      for (const double turn : {1.0, -1.0}) {
        const PlanePoint third{A.centre.x - turn * legY, A.centre.y + turn * legX};
        ForEachNear(byX, third, reach, [&](const FinderPattern& C) {
          if (&C == &A || &C <= &B || found.size() > kMaxOutlines) return;
          ScoredTriple scored;
          if (ScoreTriple(A, B, C, byX, scored)) found.push_back({{place(A), place(B), place(C)}, scored});
        });
      }
    });
  }
  if (found.size() > kMaxOutlines) {
    if (tooMany != nullptr) *tooMany = true;
    return {};
  }
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<ScoredTriple> scored;
  scored.reserve(found.size());
  for (auto& f : found) scored.push_back(std::move(f.second));
  return DropRepeats(std::move(scored));
}

namespace {

// Modules looked at along each arm, from the fifth beyond the pattern's centre.
constexpr int kTimingReach = 14;
// An arm whose modules alternate at least this surely shows a timing pattern.
constexpr double kTimingArm = 0.8;

PlanePoint Toward(PlanePoint from, PlanePoint to) {
  const double length = std::hypot(to.x - from.x, to.y - from.y);
  return length > 0 ? PlanePoint{(to.x - from.x) / length, (to.y - from.y) / length} : PlanePoint{};
}

// The first three edges from the pattern's centre along direction, walked in
// steps of step pixels (dark centre to light ring, to dark ring, to the light
// beyond), each where the colour first changed; 0 when the walk leaves the
// picture or goes six of the pattern's modules without them.
int RingEdges(const LumPicture& p, const FinderPattern& f, PlanePoint direction, double step, double edges[3]) {
  int found = 0;
  bool dark = true;
  for (double out = 0; out < 6 * f.module && found < 3; out += step) {
    const int x = static_cast<int>(f.centre.x + out * direction.x), y = static_cast<int>(f.centre.y + out * direction.y);
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
    if (Dark(p, x, y) != dark) {
      edges[found++] = out;
      dark = !dark;
    }
  }
  return found == 3 ? 1 : 0;
}

// The pattern's module along a direction, from its own outline: the outer
// edge of its dark ring lies 3.5 modules from the centre. Tilt makes it
// differ from the module measured across a row by up to a fifth. The row's
// estimate stands where the outline is not clear.
double ModuleAlong(const LumPicture& p, const FinderPattern& f, PlanePoint direction) {
  double edges[3];
  if (!RingEdges(p, f, direction, 0.5, edges)) return f.module;
  const double module = edges[2] / 3.5;
  const bool likeAPattern = edges[0] > 0.9 * module && edges[0] < 2.1 * module && edges[1] > 1.9 * module &&
                            edges[1] < 3.1 * module && module > 0.75 * f.module && module < 1.33 * f.module;
  return likeAPattern ? module : f.module;
}

// How much of one arm runs in modules of a timing pattern's length: along
// the line from the pattern's centre towards `along`, 3 modules over towards
// `across`, from 4.5 modules out, the share of its length in runs of dark or
// light between half a module and 1.5 modules long. A timing pattern gives
// nearly all, data about a quarter, a quiet zone none. Runs, not places: a
// lens and tilt stretch the modules along the arm unevenly, which would put
// fixed places out of step.
double ArmAlternation(const LumPicture& p, const FinderPattern& from, PlanePoint along, PlanePoint across, int reach) {
  const double module = ModuleAlong(p, from, along), over = 3 * ModuleAlong(p, from, across);
  const double step = module / 4;
  std::vector<int> runs;  // lengths in steps, dark and light in turn
  int last = -1;
  for (int s = 0; s < reach * 4; ++s) {
    const double out = 4.5 * module + s * step;
    const int x = static_cast<int>(from.centre.x + out * along.x + over * across.x);
    const int y = static_cast<int>(from.centre.y + out * along.y + over * across.y);
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) break;
    const int here = Dark(p, x, y) ? 1 : 0;
    if (here == last) {
      ++runs.back();
    } else {
      runs.push_back(1);
      last = here;
    }
  }
  // The first and last runs are cut by the ends of the arm.
  if (runs.size() < static_cast<std::size_t>(reach / 2) + 2) return 0;
  int inner = 0, timed = 0;
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    inner += runs[i];
    if (runs[i] >= 2 && runs[i] <= 6) timed += runs[i];
  }
  return inner > 0 ? static_cast<double>(timed) / inner : 0;
}

}  // namespace

double TimingEvidence(const LumPicture& p, const FinderTriple& t) {
  if (!IsWholePicture(p)) return 0;
  const FinderPattern& topLeft = t.finder[0];
  const FinderPattern& topRight = t.finder[1];
  const FinderPattern& bottomLeft = t.finder[2];
  const PlanePoint right = Toward(topLeft.centre, topRight.centre), down = Toward(topLeft.centre, bottomLeft.centre);
  const PlanePoint left{-right.x, -right.y}, up{-down.x, -down.y};
  // The timing patterns run between the patterns, no further than they are apart.
  const double apart = std::min(std::hypot(topRight.centre.x - topLeft.centre.x, topRight.centre.y - topLeft.centre.y),
                                std::hypot(bottomLeft.centre.x - topLeft.centre.x, bottomLeft.centre.y - topLeft.centre.y));
  const int reach = std::clamp(static_cast<int>(apart / t.module) - 10, 1, kTimingReach);
  const double arms[4] = {ArmAlternation(p, topLeft, right, down, reach), ArmAlternation(p, topLeft, down, right, reach),
                          ArmAlternation(p, topRight, left, down, reach), ArmAlternation(p, bottomLeft, up, right, reach)};
  return *std::min_element(arms, arms + 4);
}

namespace {

// The pattern's module along a line through its centre: from edge to edge
// its dark outline spans 7 modules and the light ring within it 5, and
// whatever widens the one narrows the other as much, so their sum is 12
// modules whatever the blur and threshold. 0 when the outline is not clear.
double BleedFreeModule(const LumPicture& p, const FinderPattern& f, PlanePoint direction) {
  double outline = 0, lightRing = 0;
  constexpr double kStep = 0.1;
  for (const double sense : {1.0, -1.0}) {
    double edges[3];
    if (!RingEdges(p, f, {sense * direction.x, sense * direction.y}, kStep, edges)) return 0;
    // Each edge lies somewhere in the step before, half of it on average.
    lightRing += edges[1] - kStep / 2;
    outline += edges[2] - kStep / 2;
  }
  const double module = (outline + lightRing) / 12;
  return module > 0.6 * f.module && module < 1.3 * f.module ? module : 0;
}

}  // namespace

int VersionFromFinders(const LumPicture& p, const FinderTriple& t) {
  if (!IsWholePicture(p)) return 0;
  const FinderPattern& topLeft = t.finder[0];
  double apart = 0;
  // Along each leg, by the two patterns at its ends: tilt makes them differ.
  for (const FinderPattern* end : {&t.finder[1], &t.finder[2]}) {
    const double length = std::hypot(end->centre.x - topLeft.centre.x, end->centre.y - topLeft.centre.y);
    const PlanePoint along = Toward(topLeft.centre, end->centre);
    const double near = BleedFreeModule(p, topLeft, along), far = BleedFreeModule(p, *end, along);
    if (near == 0 || far == 0) return 0;
    apart += length / ((near + far) / 2) / 2;
  }
  // Centres are side - 7 modules apart, and a side is 4 * version + 17.
  return std::clamp(static_cast<int>(std::lround((apart - 10) / 4)), 1, 40);
}

int ShowsTiming(const LumPicture& p, const FinderTriple& t) { return TimingEvidence(p, t) >= kTimingArm ? 1 : 0; }

void RankByTiming(const LumPicture& p, std::vector<FinderTriple>& triples) {
  std::vector<double> evidence(triples.size());
  for (std::size_t i = 0; i < triples.size(); ++i) evidence[i] = TimingEvidence(p, triples[i]);
  std::vector<std::size_t> order(triples.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Those that surely show timing keep their order; of the rest, those that
  // show more of it first: a fold or a curl across a symbol's arms takes
  // some of its timing out of step, and chance outlines in a sheet's data
  // show about a quarter at best.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const bool timedA = evidence[a] >= kTimingArm, timedB = evidence[b] >= kTimingArm;
    if (timedA != timedB) return timedA;
    return !timedA && evidence[a] > evidence[b];
  });
  std::vector<FinderTriple> ranked;
  ranked.reserve(triples.size());
  for (std::size_t i : order) ranked.push_back(triples[i]);
  triples = std::move(ranked);
}
