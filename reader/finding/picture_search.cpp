#include "reader/finding/picture_search.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "reader/decoding/own_reading.h"
#include "reader/finding/finder_patterns.h"
#include "reader/finding/symbol_geometry.h"
#include "reader/picture/pattern_fit.h"
#include "reader/picture/picture_warp.h"

namespace {

// Pixels per module of the upright copies that zxing-cpp reads one by one.
constexpr int kCellScale = 4;
// Pictures larger than this many pixels are not scaled up.
constexpr double kMaxScaledPixels = 40e6;
// Past this many groups of finder patterns the rest are texture, not symbols.
constexpr std::size_t kMaxFinderTriples = 64;
// Of those, the libraries look again at this many.
constexpr int kMaxLibraryLooks = 8;
// Two sheets of 16 symbols of version 40 show about 450 finder patterns,
// with the chance ones in their data; zxing-cpp's search over them grows with
// their cube, past a second at 500.
constexpr std::size_t kMaxFinderPatterns = 500;
// One such sheet shows about half as many.
constexpr std::size_t kOneSheetsPatterns = 250;
// zbar's places read again, at most: two sheets' symbols, twice over.
constexpr std::size_t kMaxZbarPlaces = 64;

bool SameSymbol(const SymbolRead& a, const SymbolRead& b) {
  return a.position == b.position && a.total == b.total && a.parity == b.parity && a.bytes == b.bytes;
}

bool Known(const PictureFindings& findings, const SymbolRead& symbol) {
  return std::any_of(findings.symbols.begin(), findings.symbols.end(), [&](const SymbolRead& s) { return SameSymbol(s, symbol); });
}

// Adds what is new; returns how many were.
int Keep(std::vector<SymbolRead> found, int pictureIndex, SearchPass pass, PictureFindings& findings) {
  int added = 0;
  for (SymbolRead& symbol : found) {
    symbol.picture = pictureIndex;
    symbol.pass = pass;
    if (Known(findings, symbol)) continue;
    findings.symbols.push_back(std::move(symbol));
    ++added;
  }
  return added;
}

// A library's reads, each looked at again our own way where it lies: when
// both agree the read is backed twice, else the library's stands alone. One
// already kept is not sampled again: Keep passes it over either way.
std::vector<SymbolRead> Confirm(const LumPicture& picture, std::vector<SymbolRead> found, const DecodingHints& hints,
                                const PictureFindings& findings) {
  for (SymbolRead& symbol : found) {
    if (Known(findings, symbol)) continue;
    SymbolRead own;
    if (ReadOwn(picture, symbol.where, hints, 0, own) && SameSymbol(own, symbol)) {
      own.agreeing = symbol.reader;
      own.backing = SymbolRead::Backing::agreement;
      symbol = std::move(own);
    }
  }
  return found;
}

// Our own reading first where a symbol should be; the libraries' only when it
// fails or passes without margin, and then as its second opinion.
template <typename LibraryRead>
int ReadPlace(const LumPicture& picture, const Quad& corners, const DecodingHints& hints, int guessVersion, int pictureIndex,
              SearchPass pass, PictureFindings& findings, LibraryRead libraryRead) {
  SymbolRead own;
  SymbolLook look;
  const bool ownRead = ReadOwnLook(picture, corners, hints, guessVersion, own, look);
  if (ownRead && own.own.withMargin) {
    own.backing = SymbolRead::Backing::ownMargin;
    return Keep({own}, pictureIndex, pass, findings);
  }
  // Another picture's look at the same symbol may make up for what this one lacks.
  if (look.fixedAgreement >= kLeastLookAgreement) {
    look.picture = pictureIndex;
    findings.looks.push_back(std::move(look));
  }
  std::vector<SymbolRead> found = libraryRead();
  for (SymbolRead& symbol : found) {
    if (ownRead && SameSymbol(own, symbol)) {
      own.agreeing = symbol.reader;
      own.backing = SymbolRead::Backing::agreement;
      symbol = own;
    }
  }
  return Keep(std::move(found), pictureIndex, pass, findings);
}

std::vector<SymbolRead> MapBack(std::vector<SymbolRead> found, const Homography& toPicture) {
  for (SymbolRead& symbol : found) {
    for (PlanePoint& corner : symbol.where.corner) corner = MapPoint(toPicture, corner);
  }
  return found;
}

// Reads an upright copy of a region with every mode that suits one symbol.
std::vector<SymbolRead> ReadRegion(const LumPicture& region, const LibraryReaders& readers) {
  std::vector<SymbolRead> found = readers.ReadZxing(region, ZxingMode::pure);
  if (found.empty()) found = readers.ReadZxing(region, ZxingMode::whole);
  if (found.empty()) {
    const LumPicture sharp = ThresholdPicture(region, 2 * kCellScale);
    found = readers.ReadZxing(sharp, ZxingMode::pure);
    if (found.empty()) found = readers.ReadZxing(sharp, ZxingMode::whole);
  }
  return found;
}

struct SequenceKey {
  int total;
  int parity;
};

// The positions a sequence still lacks in this picture.
std::vector<int> MissingPositions(const PictureFindings& findings, SequenceKey key) {
  std::vector<bool> seen(static_cast<std::size_t>(key.total), false);
  for (const std::vector<SymbolRead>* list : {&findings.symbols, &findings.readBefore}) {
    for (const SymbolRead& s : *list) {
      if (HasHeader(s) && s.total == key.total && s.parity == key.parity) seen[static_cast<std::size_t>(s.position)] = true;
    }
  }
  std::vector<int> missing;
  for (int i = 0; i < key.total; ++i) {
    if (!seen[static_cast<std::size_t>(i)]) missing.push_back(i);
  }
  return missing;
}

std::vector<SequenceKey> Sequences(const PictureFindings& findings) {
  std::vector<SequenceKey> keys;
  for (const SymbolRead& s : findings.symbols) {
    if (!HasHeader(s)) continue;
    const bool known = std::any_of(keys.begin(), keys.end(),
                                   [&](const SequenceKey& k) { return k.total == s.total && k.parity == s.parity; });
    if (!known) keys.push_back({s.total, s.parity});
  }
  return keys;
}

bool AnyMissing(const PictureFindings& findings) {
  const std::vector<SequenceKey> keys = Sequences(findings);
  if (keys.empty()) return true;
  // A sheet read before that this picture has not shown yet keeps it looking.
  for (const SymbolRead& s : findings.readBefore) {
    if (HasHeader(s) && !MissingPositions(findings, {s.total, s.parity}).empty()) return true;
  }
  return std::any_of(keys.begin(), keys.end(), [&](SequenceKey k) { return !MissingPositions(findings, k).empty(); });
}

// Nothing more to look for: every sequence seen is whole, and no other sheet is sought.
bool Done(const PictureFindings& findings) { return !findings.otherSheetsToo && !AnyMissing(findings); }

// The sequence's version: from a full symbol's payload, else the version
// our own decoding read one at, else from the timing patterns of one read
// symbol, which tilt hides.
int SequenceVersion(const LumPicture& picture, const PictureFindings& findings, SequenceKey key) {
  for (const SymbolRead& s : findings.symbols) {
    if (!HasHeader(s) || s.total != key.total || s.parity != key.parity) continue;
    if (s.position + 1 < s.total) {
      const int version = VersionOfFullPayload(s.level, static_cast<int>(s.bytes.size()));
      if (version != 0) return version;
    }
  }
  for (const SymbolRead& s : findings.symbols) {
    if (HasHeader(s) && s.total == key.total && s.parity == key.parity && s.own.read && s.version > 0) return s.version;
  }
  for (const SymbolRead& s : findings.symbols) {
    if (!HasHeader(s) || s.total != key.total || s.parity != key.parity) continue;
    const int version = VersionFromTiming(picture, s.where);
    if (version != 0) return version;
  }
  return 0;
}

// What the symbols read so far tell about the others of their sheet.
DecodingHints SheetHints(const LumPicture& picture, const PictureFindings& findings) {
  DecodingHints hints;
  const std::vector<SequenceKey> keys = Sequences(findings);
  if (keys.empty()) return hints;
  hints.version = SequenceVersion(picture, findings, keys.front());
  for (const SymbolRead& s : findings.symbols) {
    if (HasHeader(s) && s.total == keys.front().total && s.parity == keys.front().parity) hints.level = s.level;
  }
  return hints;
}

// The corners of the symbol at position on the sheet, in modules.
void SheetCorners(int position, int total, int side, PlanePoint corners[4]) {
  const int columns = GridColumns(total);
  const int cell = side + 2 * kQuietZone;
  const double x = (position % columns) * cell + kQuietZone;
  const double y = (position / columns) * cell + kQuietZone;
  corners[0] = {x, y};
  corners[1] = {x + side, y};
  corners[2] = {x + side, y + side};
  corners[3] = {x, y + side};
}

// The picture in black and white and its finder patterns, found once: they
// size the search before the libraries are asked, and outline the symbols
// read where none is known at its end.
struct FinderSurvey {
  LumPicture blackAndWhite;
  std::vector<FinderPattern> patterns;
  std::vector<FinderPattern> fewerRows;  // seen on fewer rows, as small modules leave them
  // Grouped from both, once a grid cell first needs them; and the places
  // cells were moved to and read at, each read once.
  mutable bool grouped = false;
  mutable std::vector<FinderTriple> outlines;
  mutable std::vector<Quad> movedCells;
};

// The prediction moved onto the survey's patterns of a like size found near
// where it puts the cell's finder patterns (by an affine mapping through
// three, turned and scaled onto two, shifted onto one); 0 when none is near.
int SnapToPatterns(const FinderSurvey& survey, const PlanePoint expected[3], double module, int side, const Quad& predicted,
                   Quad& snapped) {
  PlanePoint found[3];
  const double reach = std::clamp(side / 6.0, 6.0, 30.0) * module;
  int count = 0;
  PlanePoint from[3], to[3];
  for (int i = 0; i < 3; ++i) {
    double nearest = reach;
    bool seen = false;
    for (const std::vector<FinderPattern>* list : {&survey.patterns, &survey.fewerRows}) {
      for (const FinderPattern& f : *list) {
        const double d = std::hypot(f.centre.x - expected[i].x, f.centre.y - expected[i].y);
        // A run's module comes out up to a third large where blur and the threshold bleed.
        if (d < nearest && f.module > 0.6 * module && f.module < 1.7 * module) nearest = d, found[i] = f.centre, seen = true;
      }
    }
    if (seen) from[count] = expected[i], to[count] = found[i], ++count;
  }
  if (count == 0) return 0;
  // Three that do not lie as the prediction's do (a leg stretched or shrunk
  // by more than a quarter) took a pattern of something else: the two whose
  // leg keeps its length best only.
  const auto leg = [](const PlanePoint* p, int a, int b) { return std::hypot(p[a].x - p[b].x, p[a].y - p[b].y); };
  if (count == 3) {
    double worst = 0, best = 1e300;
    int keep[2] = {0, 1};
    for (const auto& [a, b] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
      const double off = std::fabs(std::log(std::max(1e-9, leg(to, a, b)) / std::max(1e-9, leg(from, a, b))));
      worst = std::max(worst, off);
      if (off < best) best = off, keep[0] = a, keep[1] = b;
    }
    if (worst > std::log(1.33)) {
      const PlanePoint f0 = from[keep[0]], f1 = from[keep[1]], t0 = to[keep[0]], t1 = to[keep[1]];
      from[0] = f0, from[1] = f1, to[0] = t0, to[1] = t1, count = 2;
    }
  }
  Homography move;
  if (count == 3) {
    if (!AffineThrough(from, to, move)) return 0;
  } else if (count == 2) {
    // The turn and scale that take one pair's line onto the other's.
    const double ax = from[1].x - from[0].x, ay = from[1].y - from[0].y, bx = to[1].x - to[0].x, by = to[1].y - to[0].y;
    const double length = ax * ax + ay * ay;
    if (length <= 0) return 0;
    const double c = (ax * bx + ay * by) / length, s = (ax * by - ay * bx) / length;
    move.m[0] = c, move.m[1] = -s, move.m[3] = s, move.m[4] = c;
    move.m[2] = to[0].x - (c * from[0].x - s * from[0].y);
    move.m[5] = to[0].y - (s * from[0].x + c * from[0].y);
  } else {
    move.m[2] = to[0].x - from[0].x, move.m[5] = to[0].y - from[0].y;
  }
  for (int i = 0; i < 4; ++i) snapped.corner[i] = MapPoint(move, predicted.corner[i]);
  // A move that shrinks or stretches the cell much took a pattern of something else.
  const double sideBefore = std::hypot(predicted.corner[1].x - predicted.corner[0].x, predicted.corner[1].y - predicted.corner[0].y);
  const double sideAfter = std::hypot(snapped.corner[1].x - snapped.corner[0].x, snapped.corner[1].y - snapped.corner[0].y);
  return sideAfter >= 0.8 * sideBefore && sideAfter <= 1.25 * sideBefore ? 1 : 0;
}

// The outline, of all the survey's patterns grouped, whose three finder
// patterns each lie nearest where the cell's prediction puts its own, within
// reach. A fold or a curl between the cell and the symbols it was predicted
// from moves it by several modules, further than the sampling looks near its
// corners, but its patterns stay whole and grouped, each in its corner.
int MatchingOutline(const FinderSurvey& survey, const PlanePoint expected[3], double module, int side, Quad& corners) {
  if (!survey.grouped) {
    std::vector<FinderPattern> all = survey.patterns;
    all.insert(all.end(), survey.fewerRows.begin(), survey.fewerRows.end());
    bool tooMany = false;
    survey.outlines = GroupFinderPatterns(all, &tooMany);
    survey.grouped = true;
  }
  const double reach = std::clamp(side / 6.0, 6.0, 30.0) * module;
  double best = 3 * reach;
  const FinderTriple* match = nullptr;
  for (const FinderTriple& t : survey.outlines) {
    // A run's module comes out up to a third large where blur and the threshold bleed.
    if (t.module < 0.6 * module || t.module > 1.7 * module) continue;
    double sum = 0;
    for (int i = 0; i < 3 && sum < best; ++i) {
      const double d = std::hypot(t.finder[i].centre.x - expected[i].x, t.finder[i].centre.y - expected[i].y);
      sum += d < reach ? d : best;
    }
    if (sum < best) best = sum, match = &t;
  }
  if (match == nullptr) return 0;
  corners = match->corners;
  return 1;
}

// Where a predicted cell's finder patterns are found: the outline that
// matches them, and the prediction moved onto the patterns near each. Gives
// how many of the two there are, leaving out a place within a module of the
// prediction or of a place tried before.
int MovedCells(const FinderSurvey& survey, const Homography& sheetToPicture, const PlanePoint cell[4], int side,
               const Quad& predicted, Quad moved[2]) {
  const PlanePoint inSheet[3] = {{cell[0].x + 3.5, cell[0].y + 3.5}, {cell[1].x - 3.5, cell[1].y + 3.5}, {cell[3].x + 3.5, cell[3].y - 3.5}};
  PlanePoint expected[3];
  for (int i = 0; i < 3; ++i) expected[i] = MapPoint(sheetToPicture, inSheet[i]);
  const double module = std::hypot(expected[1].x - expected[0].x, expected[1].y - expected[0].y) / (side - 7);
  const auto within = [&](const Quad& a, const Quad& b) {
    for (int i = 0; i < 4; ++i)
      if (std::hypot(a.corner[i].x - b.corner[i].x, a.corner[i].y - b.corner[i].y) >= module) return false;
    return true;
  };
  const auto fresh = [&](const Quad& q) {
    if (within(q, predicted) || std::any_of(survey.movedCells.begin(), survey.movedCells.end(), [&](const Quad& t) { return within(q, t); })) {
      return false;
    }
    survey.movedCells.push_back(q);
    return true;
  };
  int count = 0;
  if (MatchingOutline(survey, expected, module, side, moved[count]) && fresh(moved[count])) ++count;
  if (SnapToPatterns(survey, expected, module, side, predicted, moved[count]) && fresh(moved[count])) ++count;
  return count;
}

// Where each corner of a missing cell lies, carried over from the symbols
// read nearest to that corner, each through its own mapping: a curled or
// tilted page is one perspective only locally, so one fit over several
// symbols would bend the cell's far side off its finders. The mapping from
// the sheet to the picture near the cell follows from the four corners.
int LocalSheetFit(const std::vector<const SymbolRead*>& read, int position, int total, int side, Quad& predicted,
                  Homography& sheetToPicture) {
  std::vector<Homography> own(read.size());
  std::vector<int> fitted(read.size());
  for (std::size_t k = 0; k < read.size(); ++k) {
    PlanePoint corners[4];
    SheetCorners(read[k]->position, total, side, corners);
    fitted[k] = FitHomography(corners, read[k]->where.corner, 4, own[k]);
  }
  PlanePoint cell[4];
  SheetCorners(position, total, side, cell);
  for (int i = 0; i < 4; ++i) {
    std::vector<double> distance(read.size(), 1e300);
    double nearest = 1e300;
    for (std::size_t k = 0; k < read.size(); ++k) {
      if (!fitted[k]) continue;
      PlanePoint corners[4];
      SheetCorners(read[k]->position, total, side, corners);
      for (const PlanePoint& c : corners) distance[k] = std::min(distance[k], std::hypot(c.x - cell[i].x, c.y - cell[i].y));
      nearest = std::min(nearest, distance[k]);
    }
    if (nearest >= 1e300) return 0;
    // The nearest, and any about as near: a corner between two read
    // symbols takes the mean of where each puts it.
    PlanePoint sum{0, 0};
    int count = 0;
    for (std::size_t k = 0; k < read.size(); ++k) {
      if (distance[k] > nearest + 1) continue;
      const PlanePoint seen = MapPoint(own[k], cell[i]);
      sum.x += seen.x, sum.y += seen.y, ++count;
    }
    predicted.corner[i] = {sum.x / count, sum.y / count};
  }
  return FitHomography(cell, predicted.corner, 4, sheetToPicture);
}

// Puts the positions read in earlier pictures where the grid has them in
// this one, without reading them again.
void PlaceReadBefore(const LumPicture& picture, int pictureIndex, SequenceKey key, int side,
                     const std::vector<const SymbolRead*>& read, PictureFindings& findings) {
  for (const SymbolRead& before : findings.readBefore) {
    if (!HasHeader(before) || before.total != key.total || before.parity != key.parity) continue;
    const auto here = [&](const SymbolRead& s) {
      return s.picture == pictureIndex && s.position == before.position && s.total == key.total && s.parity == key.parity;
    };
    if (std::any_of(findings.symbols.begin(), findings.symbols.end(), here) ||
        std::any_of(findings.placed.begin(), findings.placed.end(), here)) {
      continue;
    }
    Quad predicted;
    Homography sheetToPicture;
    if (!LocalSheetFit(read, before.position, key.total, side, predicted, sheetToPicture)) continue;
    PlanePoint corners[4];
    SheetCorners(before.position, key.total, side, corners);
    const PlanePoint centre = MapPoint(sheetToPicture, {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2});
    if (centre.x < 0 || centre.y < 0 || centre.x >= picture.width || centre.y >= picture.height) continue;
    SymbolRead placed = before;
    placed.picture = pictureIndex;
    placed.pass = SearchPass::gridCell;
    placed.where = predicted;
    findings.placed.push_back(std::move(placed));
  }
}

// Predicts every missing cell of a sequence from the symbols read so far and
// reads each on its own. The grid is regular, so the symbols read fix where
// the others are, through rotation, perspective and a lens's bulge alike.
// With moveOnto each cell is read only where its own finder patterns among
// moveOnto's lie, not where its neighbours put it.
int ReadGridCells(const LumPicture& picture, int pictureIndex, SequenceKey key, const LibraryReaders& readers,
                  const FinderSurvey* moveOnto, PictureFindings& findings) {
  const int version = SequenceVersion(picture, findings, key);
  if (version == 0) return 0;
  const int side = SymbolSide(version);
  DecodingHints hints;
  hints.version = version;
  // A copy, for the findings grow as cells are read.
  const std::vector<SymbolRead> kept = findings.symbols;
  std::vector<const SymbolRead*> read;
  for (const SymbolRead& s : kept) {
    if (!HasHeader(s) || s.total != key.total || s.parity != key.parity) continue;
    hints.level = s.level;
    if (s.picture == pictureIndex) read.push_back(&s);
  }
  if (read.empty()) return 0;
  PlaceReadBefore(picture, pictureIndex, key, side, read, findings);
  int added = 0;
  const int cellPixels = (side + 2 * kQuietZone) * kCellScale;
  for (int position : MissingPositions(findings, key)) {
    Homography sheetToPicture;
    Quad predicted;
    if (!LocalSheetFit(read, position, key.total, side, predicted, sheetToPicture)) continue;
    PlanePoint corners[4];
    SheetCorners(position, key.total, side, corners);
    const PlanePoint centre = MapPoint(sheetToPicture, {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2});
    if (centre.x < 0 || centre.y < 0 || centre.x >= picture.width || centre.y >= picture.height) continue;
    Quad moved[2];
    if (moveOnto != nullptr) {
      const int places = MovedCells(*moveOnto, sheetToPicture, corners, side, predicted, moved);
      const int before = added;
      for (int k = 0; k < places && added == before; ++k) {
        added += ReadPlace(picture, moved[k], hints, version, pictureIndex, SearchPass::gridCell, findings, [&] {
          const double q = kQuietZone * kCellScale, s = side * kCellScale;
          const PlanePoint out[4] = {{q, q}, {q + s, q}, {q + s, q + s}, {q, q + s}};
          Homography toPicture;
          if (!FitHomography(out, moved[k].corner, 4, toPicture)) return std::vector<SymbolRead>{};
          return MapBack(ReadRegion(WarpPicture(picture, toPicture, cellPixels, cellPixels), readers), toPicture);
        });
      }
      continue;
    }
    added += ReadPlace(picture, predicted, hints, version, pictureIndex, SearchPass::gridCell, findings, [&] {
      // Output pixel (u, v) shows sheet module (cell origin + u / scale, ...).
      Homography cellToSheet;
      cellToSheet.m[0] = 1.0 / kCellScale;
      cellToSheet.m[2] = corners[0].x - kQuietZone;
      cellToSheet.m[4] = 1.0 / kCellScale;
      cellToSheet.m[5] = corners[0].y - kQuietZone;
      Homography cellToPicture;
      const double* a = sheetToPicture.m;
      const double* b = cellToSheet.m;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          cellToPicture.m[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
        }
      }
      return MapBack(ReadRegion(WarpPicture(picture, cellToPicture, cellPixels, cellPixels), readers), cellToPicture);
    });
  }
  return added;
}

void ReadAllGrids(const LumPicture& picture, int pictureIndex, const LibraryReaders& readers, PictureFindings& findings,
                  const FinderSurvey* survey = nullptr) {
  // Each round can seed the next with more symbols and so a better fit.
  // Where the fit from the neighbours reads no more, a round moves the cells
  // onto their own finder patterns, and what it reads seeds the fit again.
  if (findings.oneFrameOfMany) survey = nullptr;
  bool moving = false;
  for (int round = 0; round < 6; ++round) {
    int added = 0;
    for (SequenceKey key : Sequences(findings)) {
      // With symbols read before, the grid also places those it need not read.
      if (!MissingPositions(findings, key).empty() || !findings.readBefore.empty()) {
        added += ReadGridCells(picture, pictureIndex, key, readers, moving ? survey : nullptr, findings);
      }
    }
    if (added == 0 && (moving || survey == nullptr)) break;
    moving = added == 0;
  }
}

// 1 when point lies inside a symbol already read in this picture, or placed there.
bool InsideKnownSymbol(const PictureFindings& findings, int pictureIndex, PlanePoint point) {
  for (const std::vector<SymbolRead>* list : {&findings.symbols, &findings.placed}) {
    for (const SymbolRead& s : *list) {
      if (s.picture != pictureIndex) continue;
      bool inside = true;
      for (int i = 0; i < 4 && inside; ++i) {
        const PlanePoint a = s.where.corner[i], b = s.where.corner[(i + 1) % 4];
        inside = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x) >= 0;
      }
      if (inside) return true;
    }
  }
  return false;
}

// Reads the region around each place zbar found, upright and enlarged.
void ReadZbarPlaces(const LumPicture& picture, int pictureIndex, const std::vector<Quad>& places, const LibraryReaders& readers,
                    PictureFindings& findings) {
  for (std::size_t k = 0; k < std::min(places.size(), kMaxZbarPlaces); ++k) {
    const Quad& place = places[k];
    double sideLength = 0;
    for (int i = 0; i < 4; ++i) {
      const PlanePoint a = place.corner[i], b = place.corner[(i + 1) % 4];
      sideLength += std::hypot(a.x - b.x, a.y - b.y) / 4;
    }
    if (sideLength < 8) continue;
    // zbar also lists the places of symbols read before: they are not sampled again.
    const PlanePoint centre{(place.corner[0].x + place.corner[2].x) / 2, (place.corner[0].y + place.corner[2].y) / 2};
    if (InsideKnownSymbol(findings, pictureIndex, centre)) continue;
    const double size = std::clamp(sideLength * 1.5, 160.0, 1000.0);
    const double margin = size * 0.15;
    // zbar lists the corners top left, bottom left, bottom right, top right.
    const PlanePoint out[4] = {{margin, margin}, {margin, margin + size}, {margin + size, margin + size}, {margin + size, margin}};
    Homography toPicture;
    if (!FitHomography(out, place.corner, 4, toPicture)) continue;
    const int pixels = static_cast<int>(size + 2 * margin);
    const Quad corners{{place.corner[0], place.corner[3], place.corner[2], place.corner[1]}};
    ReadPlace(picture, corners, SheetHints(picture, findings), 0, pictureIndex, SearchPass::zbarPlace, findings,
              [&] { return MapBack(ReadRegion(WarpPicture(picture, toPicture, pixels, pixels), readers), toPicture); });
  }
}


// Reads each outline, best first, where no symbol was read yet, upright at
// the cell scale.
void ReadOutlines(const LumPicture& picture, int pictureIndex, const FinderSurvey& survey, std::vector<FinderTriple> triples,
                  const LibraryReaders& readers, PictureFindings& findings) {
  const LumPicture& blackAndWhite = survey.blackAndWhite;
  RankByTiming(blackAndWhite, triples);
  if (triples.size() > kMaxFinderTriples) triples.resize(kMaxFinderTriples);
  int looked = 0;
  for (const FinderTriple& t : triples) {
    const PlanePoint* c = t.corners.corner;
    const PlanePoint centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    if (InsideKnownSymbol(findings, pictureIndex, centre)) continue;
    const double side = std::hypot(c[1].x - c[0].x, c[1].y - c[0].y) / t.module;
    const int measured = VersionFromFinders(blackAndWhite, t);
    const int version = measured > 0 ? measured : std::clamp(static_cast<int>(std::lround((side - 17) / 4)), 1, 40);
    const int modules = SymbolSide(version);
    const double q = kQuietZone * kCellScale, s = modules * kCellScale;
    const PlanePoint out[4] = {{q, q}, {q + s, q}, {q + s, q + s}, {q, q + s}};
    Homography toPicture;
    if (!FitHomography(out, c, 4, toPicture)) continue;
    const int pixels = (modules + 2 * kQuietZone) * kCellScale;
    // Once one symbol is read the grid finds its neighbours, and the
    // patterns inside them need no look of their own.
    // zxing-cpp looks again only at the best outlines: each look costs a
    // hundred times our own, and most outlines in a sheet's data are chance.
    const bool libraryLooks = looked++ < kMaxLibraryLooks;
    const int added = ReadPlace(picture, t.corners, SheetHints(picture, findings), version, pictureIndex,
                                SearchPass::finderPatterns, findings, [&] {
                                  if (!libraryLooks) return std::vector<SymbolRead>{};
                                  return MapBack(ReadRegion(WarpPicture(picture, toPicture, pixels, pixels), readers), toPicture);
                                });
    if (added > 0) ReadAllGrids(picture, pictureIndex, readers, findings, &survey);
  }
}

// Reads each symbol outlined by three finder patterns where none was read
// yet; every outline is looked at, a sequence made whole or not, for another
// may lie beside it.
void ReadFinderRegions(const LumPicture& picture, int pictureIndex, const FinderSurvey& survey, const LibraryReaders& readers,
                       PictureFindings& findings) {
  const LumPicture& blackAndWhite = survey.blackAndWhite;
  // With every sequence whole only a symbol not read yet is looked for: its
  // patterns lie outside those read, and its timing patterns are in place
  // (a sheet's chance outlines fail slowly).
  const bool whole = !AnyMissing(findings);
  std::vector<FinderPattern> patterns = survey.patterns;
  if (whole) std::erase_if(patterns, [&](const FinderPattern& f) { return InsideKnownSymbol(findings, pictureIndex, f.centre); });
  std::vector<FinderTriple> triples = GroupFinderPatterns(patterns, &findings.tooManyOutlines);
  // Outlines inside symbols already read need no timing looked at.
  std::erase_if(triples, [&](const FinderTriple& t) {
    const PlanePoint* c = t.corners.corner;
    return InsideKnownSymbol(findings, pictureIndex, {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2}) ||
           (whole && ShowsTiming(blackAndWhite, t) == 0);
  });
  ReadOutlines(picture, pictureIndex, survey, std::move(triples), readers, findings);
}

// Where symbols are still missing, the outlines that patterns seen on fewer
// rows make with the others (small modules, blurred, leave a real centre on
// two or three rows); only those, for the rest were looked at. Outside the
// symbols read, where the chance ones of their data would add thousands.
void ReadFewerRowRegions(const LumPicture& picture, int pictureIndex, const FinderSurvey& survey, const LibraryReaders& readers,
                         PictureFindings& findings) {
  const auto outside = [&](const FinderPattern& f) { return !InsideKnownSymbol(findings, pictureIndex, f.centre); };
  std::vector<FinderPattern> fewer;
  std::copy_if(survey.fewerRows.begin(), survey.fewerRows.end(), std::back_inserter(fewer), outside);
  if (fewer.empty()) return;
  std::vector<FinderPattern> patterns;
  std::copy_if(survey.patterns.begin(), survey.patterns.end(), std::back_inserter(patterns), outside);
  patterns.insert(patterns.end(), fewer.begin(), fewer.end());
  bool tooMany = false;
  std::vector<FinderTriple> triples = GroupFinderPatterns(patterns, &tooMany);
  const auto isFewer = [&](const FinderPattern& f) {
    return std::any_of(fewer.begin(), fewer.end(), [&](const FinderPattern& g) { return g.centre.x == f.centre.x && g.centre.y == f.centre.y; });
  };
  std::erase_if(triples, [&](const FinderTriple& t) {
    const PlanePoint* c = t.corners.corner;
    return !(isFewer(t.finder[0]) || isFewer(t.finder[1]) || isFewer(t.finder[2])) ||
           InsideKnownSymbol(findings, pictureIndex, {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2});
  });
  ReadOutlines(picture, pictureIndex, survey, std::move(triples), readers, findings);
}

// Reads our own way where symbols lay before, until one places its sheet's grid.
void ReadFormerPlaces(const LumPicture& picture, int pictureIndex, const LibraryReaders& readers, PictureFindings& findings) {
  for (const Quad& place : findings.lookFirst) {
    const PlanePoint centre{(place.corner[0].x + place.corner[2].x) / 2, (place.corner[0].y + place.corner[2].y) / 2};
    if (InsideKnownSymbol(findings, pictureIndex, centre)) continue;
    // Before this picture shows a symbol, the sheet read before tells its
    // version and level. With no library to agree here, only a read with
    // margin counts.
    DecodingHints hints = SheetHints(picture, findings);
    if (hints.version == 0) {
      for (const SymbolRead& s : findings.readBefore) {
        if (HasHeader(s) && s.version > 0) {
          hints.version = s.version;
          hints.level = s.level;
          break;
        }
      }
    }
    SymbolRead own;
    if (!ReadOwn(picture, place, hints, 0, own) || !own.own.withMargin) continue;
    own.backing = SymbolRead::Backing::ownMargin;
    if (Keep({own}, pictureIndex, SearchPass::formerPlace, findings) == 0) continue;
    ReadAllGrids(picture, pictureIndex, readers, findings);
    if (Done(findings)) return;
  }
}

// zxing-cpp's passes over the whole picture, cheapest first, while a
// sequence is short of symbols (or none was found).
// With more patterns than one sheet shows only the first: each costs more
// than the rest of the search.
void ReadWholePicture(const LumPicture& picture, const FinderSurvey& survey, int pictureIndex, std::size_t patterns,
                      const LibraryReaders& readers, PictureFindings& findings) {
  Keep(Confirm(picture, readers.ReadZxing(picture, ZxingMode::whole), {}, findings), pictureIndex, SearchPass::wholePicture, findings);
  ReadAllGrids(picture, pictureIndex, readers, findings, &survey);
  if (!AnyMissing(findings) || patterns > kOneSheetsPatterns) return;

  // Small modules and soft edges: an enlarged copy, then a hard-thresholded
  // one, then one threshold for the whole picture.
  // Without zxing-cpp these copies would be made for no reader.
  const bool zxing = readers.readWithZxing != nullptr;
  if (zxing && static_cast<double>(picture.width) * picture.height * 4 <= kMaxScaledPixels) {
    Homography half;
    half.m[0] = half.m[4] = 0.5;
    Keep(Confirm(picture, MapBack(readers.ReadZxing(ScalePicture(picture, 2.0), ZxingMode::whole), half), SheetHints(picture, findings), findings),
         pictureIndex, SearchPass::enlarged, findings);
    ReadAllGrids(picture, pictureIndex, readers, findings, &survey);
  }
  if (zxing && AnyMissing(findings)) {
    Keep(Confirm(picture, readers.ReadZxing(survey.blackAndWhite, ZxingMode::whole), SheetHints(picture, findings), findings),
         pictureIndex, SearchPass::thresholded, findings);
    ReadAllGrids(picture, pictureIndex, readers, findings, &survey);
  }
  if (zxing && AnyMissing(findings)) {
    Keep(Confirm(picture, readers.ReadZxing(picture, ZxingMode::global), SheetHints(picture, findings), findings), pictureIndex,
         SearchPass::globalThreshold, findings);
    ReadAllGrids(picture, pictureIndex, readers, findings, &survey);
  }
}

void FindSymbols(const LumPicture& picture, int pictureIndex, const LibraryReaders& readers, PictureFindings& findings) {
  // A frame after one that showed symbols: where they lay first, and no
  // survey of the whole frame when that was all there was to read.
  ReadFormerPlaces(picture, pictureIndex, readers, findings);
  if (!findings.symbols.empty() && Done(findings)) return;
  FinderSurvey survey;
  survey.blackAndWhite = ThresholdPicture(picture, 12);
  std::size_t patterns = 0;
  survey.patterns = FindFinderPatterns(survey.blackAndWhite, &patterns, &survey.fewerRows);
  findings.tooManyOutlines = patterns > kMaxFinderPatterns;
  if (findings.tooManyOutlines) return;
  ReadWholePicture(picture, survey, pictureIndex, patterns, readers, findings);
  ReadFinderRegions(picture, pictureIndex, survey, readers, findings);
  if (findings.tooManyOutlines) return;
  ReadAllGrids(picture, pictureIndex, readers, findings, &survey);
  if (AnyMissing(findings) && !findings.oneFrameOfMany) {
    ReadFewerRowRegions(picture, pictureIndex, survey, readers, findings);
    ReadAllGrids(picture, pictureIndex, readers, findings, &survey);
  }
  if (Done(findings)) return;

  ZbarFindings zbar;
  readers.ReadZbar(picture, zbar);
  findings.zbarJoined.insert(findings.zbarJoined.end(), zbar.joinedSets.begin(), zbar.joinedSets.end());
  ReadZbarPlaces(picture, pictureIndex, zbar.places, readers, findings);
  ReadAllGrids(picture, pictureIndex, readers, findings, &survey);
}

}  // namespace

void SearchPicture(const LumPicture& picture, int pictureIndex, const LibraryReaders& readers, PictureFindings& findings) {
  FindSymbols(picture, pictureIndex, readers, findings);
  // In the order of the sheet, for whoever reads the report.
  std::stable_sort(findings.symbols.begin(), findings.symbols.end(), [](const SymbolRead& a, const SymbolRead& b) {
    if (a.total != b.total) return a.total > b.total;
    if (a.parity != b.parity) return a.parity < b.parity;
    return a.position < b.position;
  });
  for (SymbolRead& s : findings.symbols) {
    if (HasHeader(s) && s.position + 1 < s.total) s.version = VersionOfFullPayload(s.level, static_cast<int>(s.bytes.size()));
    if (s.version == 0) s.version = VersionFromTiming(picture, s.where);
  }
}
