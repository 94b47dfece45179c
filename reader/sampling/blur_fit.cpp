#include "reader/sampling/blur_fit.h"

#include <algorithm>
#include <cmath>

#include "reader/sampling/module_thresholds.h"

namespace {

// The share of the fixed patterns' spread a blur fit must explain; a grid
// laid wrong explains under a third, a right one over four fifths.
constexpr double kBlurFitExplained = 0.5;
// Rounds of taking the neighbours' spill out after the blur fit: each
// starts from the modules the one before read.
constexpr int kSpillRounds = 3;

// Solves the n x n system a x = b in place by elimination with pivoting; 0
// when it is singular.
int SolveLinear(int n, double* a, double* b) {
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r) {
      if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col])) pivot = r;
    }
    if (std::fabs(a[pivot * n + col]) < 1e-9) return 0;
    for (int k = 0; k < n; ++k) std::swap(a[col * n + k], a[pivot * n + k]);
    std::swap(b[col], b[pivot]);
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = a[r * n + col] / a[col * n + col];
      for (int k = col; k < n; ++k) a[r * n + k] -= f * a[col * n + k];
      b[r] -= f * b[col];
    }
  }
  for (int r = 0; r < n; ++r) b[r] /= a[r * n + r];
  return 1;
}

// The neighbours out to kBlurReach modules fall into rings of like distance:
// ring and offset of a quarter of each ring, the rest follow by quarter turns.
constexpr int kRings = 5;
constexpr int kQuarter[6][3] = {{0, 1, 0}, {1, 1, 1}, {2, 2, 0}, {3, 2, 1}, {3, 1, 2}, {4, 2, 2}};
constexpr int kWeights = kRings + 2;  // and the offset and the module itself

// 1, the module's own value, and each ring's sum, of whatever at gives.
template <typename Value>
void RingFeatures(const Value& at, int r, int c, double f[kWeights]) {
  f[0] = 1;
  f[1] = at(r, c);
  for (int k = 0; k < kRings; ++k) f[2 + k] = 0;
  for (const auto& q : kQuarter) {
    const int a = q[1], b = q[2];
    f[2 + q[0]] += at(r + b, c + a) + at(r + a, c - b) + at(r - b, c - a) + at(r - a, c + b);
  }
}

// The least-squares fit of kWeights weights to pairs of features and value,
// by the normal equations.
struct WeightFit {
  double normal[kWeights * kWeights] = {}, weights[kWeights] = {};
  void Add(const double f[kWeights], double value) {
    for (int i = 0; i < kWeights; ++i) {
      for (int j = 0; j < kWeights; ++j) normal[i * kWeights + j] += f[i] * f[j];
      weights[i] += f[i] * value;
    }
  }
  // 1 with weights solved; 0 when the pairs fix none.
  int Solve() { return SolveLinear(kWeights, normal, weights); }
  double Apply(const double f[kWeights]) const {
    double sum = 0;
    for (int i = 0; i < kWeights; ++i) sum += weights[i] * f[i];
    return sum;
  }
};

}  // namespace

void SharpenModules(double share, int side, std::vector<double>& value) {
  const std::vector<double> blurred = value;
  for (int r = 1; r + 1 < side; ++r)
    for (int c = 1; c + 1 < side; ++c) {
      const std::size_t at = static_cast<std::size_t>(r * side + c);
      const double around = (blurred[at - 1] + blurred[at + 1] + blurred[at - static_cast<std::size_t>(side)] +
                             blurred[at + static_cast<std::size_t>(side)]) / 4;
      value[at] = blurred[at] + share * (blurred[at] - around);
    }
}

int UndoFittedBlur(const std::vector<std::int8_t>& fixed, int side, const std::vector<double>& ringed,
                   std::vector<double>& value) {
  const int span = side + 2 * kBlurReach;
  auto at = [&](int r, int c) { return ringed[static_cast<std::size_t>((r + kBlurReach) * span + c + kBlurReach)]; };
  auto features = [&](int r, int c, double f[kWeights]) { RingFeatures(at, r, c, f); };
  double darkSum = 0, lightSum = 0;
  int darks = 0, lights = 0;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const int known = fixed[static_cast<std::size_t>(r * side + c)];
      if (known == 1) darkSum += at(r, c), ++darks;
      if (known == 0) lightSum += at(r, c), ++lights;
    }
  if (darks == 0 || lights == 0) return 0;
  // The fit keeps the picture's own levels, for the threshold's sureness.
  const double darkLevel = darkSum / darks, lightLevel = lightSum / lights;
  WeightFit fit;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const int known = fixed[static_cast<std::size_t>(r * side + c)];
      if (known < 0) continue;
      double f[kWeights];
      features(r, c, f);
      fit.Add(f, known ? darkLevel : lightLevel);
    }
  if (!fit.Solve() || fit.weights[1] <= 0) return 0;
  // A grid laid wrong leaves the known patterns unexplained, and its fit
  // would only mix noise in. The finders are found wherever the grid is
  // laid: the timing and alignment patterns tell.
  double unexplained = 0, spread = 0;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const int known = fixed[static_cast<std::size_t>(r * side + c)];
      const bool nearFinder = (r < 8 || r >= side - 8) && (c < 8 || c >= side - 8);
      if (known < 0 || nearFinder) continue;
      double f[kWeights];
      features(r, c, f);
      const double miss = fit.Apply(f) - (known ? darkLevel : lightLevel);
      unexplained += miss * miss;
      spread += (lightLevel - darkLevel) * (lightLevel - darkLevel) / 4;
    }
  if (unexplained > (1 - kBlurFitExplained) * spread) return 0;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      double f[kWeights];
      features(r, c, f);
      value[static_cast<std::size_t>(r * side + c)] = fit.Apply(f);
    }
  return 1;
}

void CancelSpill(const std::vector<std::int8_t>& fixed, int side, const std::vector<double>& ringed,
                 std::vector<double>& value, SampledModules& modules) {
  const int span = side + 2 * kBlurReach;
  // 1 dark, 0 light, with the quiet zone's border; the fixed patterns as known.
  std::vector<double> dark(static_cast<std::size_t>(span * span), 0);
  auto place = [&](int r, int c) { return static_cast<std::size_t>((r + kBlurReach) * span + c + kBlurReach); };
  auto readDark = [&] {
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        const std::size_t at = static_cast<std::size_t>(r * side + c);
        dark[place(r, c)] = fixed[at] >= 0 ? fixed[at] : modules.dark[at];
      }
  };
  auto darkAt = [&](int r, int c) { return dark[place(r, c)]; };
  readDark();
  WeightFit fit;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      double f[kWeights];
      RingFeatures(darkAt, r, c, f);
      fit.Add(f, ringed[place(r, c)]);
    }
  if (!fit.Solve()) return;
  for (int round = 0; round < kSpillRounds; ++round) {
    if (round > 0) readDark();
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        double f[kWeights];
        RingFeatures(darkAt, r, c, f);
        double spill = 0;
        for (int k = 2; k < kWeights; ++k) spill += fit.weights[k] * f[k];
        value[static_cast<std::size_t>(r * side + c)] = ringed[place(r, c)] - spill;
      }
    ThresholdModules(value, side, modules);
  }
}
