/*
 * Mends one Reed-Solomon block in place, in the 256-element field that the log and exp tables
 * describe. CorrectBlock turns the block into syndromes, folds the known erasures into a starting
 * locator, lets ErrataLocator extend it to the unknown errors, then searches for its roots and
 * computes what to XOR in at each place. The repair is made on a copy and its syndromes taken
 * again, so a return of 0 leaves the caller's block as it was.
 */
#include "reader/decoding/reed_solomon.h"

#include <algorithm>

#include "qr/symbol_tables.h"

namespace {

// Polynomials are held lowest power first.
using Polynomial = std::vector<std::uint8_t>;

// Logarithms add, and exponents wrap at 255: 200 + 100 gives 300, which is 45. Zero has no
// logarithm, hence the early return.
std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
  if (a == 0 || b == 0) return 0;
  return GfExpTable[(GfLogTable[a] + GfLogTable[b]) % 255];
}

// Needs a non-zero argument; callers test for zero or pass a power of alpha. The remainder matters
// for 1, whose logarithm 0 would otherwise give index 255.
std::uint8_t Inverse(std::uint8_t a) { return GfExpTable[(255 - GfLogTable[a]) % 255]; }

// alpha^power for any power >= 0.
std::uint8_t Power(int power) { return GfExpTable[power % 255]; }

std::uint8_t Evaluate(const Polynomial& p, std::uint8_t x) {
  std::uint8_t value = 0;
  for (std::size_t i = p.size(); i-- > 0;) value = static_cast<std::uint8_t>(Multiply(value, x) ^ p[i]);
  return value;
}

// S_j = r(alpha^j) for j below eccLength: the generator's roots start at alpha^0.
Polynomial Syndromes(const std::uint8_t* block, int length, int eccLength, bool& clean) {
  Polynomial syndromes(static_cast<std::size_t>(eccLength), 0);
  clean = true;
  for (int j = 0; j < eccLength; ++j) {
    const std::uint8_t x = Power(j);
    std::uint8_t value = 0;
    // Horner's rule with block[0] as the highest power, the order Locator's exponents rely on.
    for (int i = 0; i < length; ++i) value = static_cast<std::uint8_t>(Multiply(value, x) ^ block[i]);
    syndromes[static_cast<std::size_t>(j)] = value;
    clean = clean && value == 0;
  }
  return syndromes;
}

// The place in the block of codeword i as a field element: alpha^(length - 1 - i).
std::uint8_t Locator(int length, int i) { return Power(length - 1 - i); }

// Berlekamp-Massey started from the erasures' locator, so that it finds the
// errors' positions around the erasures already known.
Polynomial ErrataLocator(const Polynomial& syndromes, const Polynomial& erasureLocator, int erasureCount) {
  Polynomial lambda = erasureLocator, previous = erasureLocator;
  int degree = erasureCount;
  const int n = static_cast<int>(syndromes.size());
  for (int k = erasureCount; k < n; ++k) {
    std::uint8_t discrepancy = 0;
    for (int i = 0; i <= degree && i < static_cast<int>(lambda.size()); ++i) {
      if (k - i >= 0) discrepancy ^= Multiply(lambda[static_cast<std::size_t>(i)], syndromes[static_cast<std::size_t>(k - i)]);
    }
    // Shifted on every round, even when the discrepancy is zero, so the correction stays aligned
    // with k.
    previous.insert(previous.begin(), 0);  // x * B(x)
    if (discrepancy == 0) continue;
    Polynomial next = lambda;
    if (next.size() < previous.size()) next.resize(previous.size(), 0);
    for (std::size_t i = 0; i < previous.size(); ++i) next[i] ^= Multiply(discrepancy, previous[i]);
    // The locator must grow here. With 2 erasures, at k = 2 and degree 2, 4 <= 4 holds and the
    // degree becomes 2 + 1 + 2 - 2 = 3. The old lambda is saved before next replaces it.
    if (2 * degree <= k + erasureCount) {
      const std::uint8_t scale = Inverse(discrepancy);
      previous = lambda;
      for (std::uint8_t& c : previous) c = Multiply(c, scale);
      degree = k + 1 + erasureCount - degree;
    }
    lambda = std::move(next);
  }
  while (lambda.size() > 1 && lambda.back() == 0) lambda.pop_back();
  // An empty result means failure: the coefficients do not bear out the degree reckoned.
  if (static_cast<int>(lambda.size()) - 1 != degree) return {};
  return lambda;
}

}  // namespace

int CorrectBlock(std::uint8_t* block, int length, int eccLength, const std::vector<int>& erasures,
                 BlockCorrection& correction) {
  correction = {};
  if (block == nullptr || eccLength < 1 || length <= eccLength || length > 255) return 0;
  const int erasureCount = static_cast<int>(erasures.size());
  if (erasureCount > eccLength) return 0;
  for (std::size_t a = 0; a < erasures.size(); ++a) {
    if (erasures[a] < 0 || erasures[a] >= length) return 0;
    for (std::size_t b = a + 1; b < erasures.size(); ++b) {
      // A repeated place would give the locator a double root, which the search below finds only
      // once.
      if (erasures[a] == erasures[b]) return 0;
    }
  }
  bool clean = false;
  const Polynomial syndromes = Syndromes(block, length, eccLength, clean);
  if (clean) {
    correction.erasures = erasureCount;
    return 1;
  }

  // Gamma(x) = product of (1 + X_k x) over the erasures.
  Polynomial erasureLocator{1};
  for (int place : erasures) {
    const std::uint8_t x = Locator(length, place);
    erasureLocator.push_back(0);
    // Multiplies by (1 + x X) in place, from the top down so that each step still reads the old
    // lower coefficient: {1, a} with b becomes {1, a ^ b, ab}.
    for (std::size_t i = erasureLocator.size() - 1; i > 0; --i) erasureLocator[i] ^= Multiply(erasureLocator[i - 1], x);
  }
  const Polynomial lambda = ErrataLocator(syndromes, erasureLocator, erasureCount);
  if (lambda.empty()) return 0;
  const int degree = static_cast<int>(lambda.size()) - 1;
  const int errors = degree - erasureCount;
  // An unknown error costs two check codewords, an erasure one: with 10 and 4 erasures, 3 errors
  // fit (6 + 4), 4 do not.
  if (errors < 0 || 2 * errors + erasureCount > eccLength) return 0;

  // Chien search over the block's own places only: a root outside it means
  // more damage than the code can tell.
  std::vector<int> places;
  for (int i = 0; i < length; ++i) {
    if (Evaluate(lambda, Inverse(Locator(length, i))) == 0) places.push_back(i);
  }
  if (static_cast<int>(places.size()) != degree) return 0;
  for (int place : erasures) {
    if (std::find(places.begin(), places.end(), place) == places.end()) return 0;
  }

  // Omega(x) = S(x) Lambda(x) mod x^eccLength; Forney's magnitudes, first root alpha^0.
  Polynomial omega(static_cast<std::size_t>(eccLength), 0);
  for (int i = 0; i < eccLength; ++i) {
    for (int j = 0; j <= i && j <= degree; ++j) {
      omega[static_cast<std::size_t>(i)] ^= Multiply(lambda[static_cast<std::size_t>(j)], syndromes[static_cast<std::size_t>(i - j)]);
    }
  }
  Polynomial derivative(static_cast<std::size_t>(std::max(degree, 1)), 0);
  // In this field even powers vanish from a derivative, so {1, a, b, c} gives {a, 0, c}.
  for (int i = 1; i <= degree; i += 2) derivative[static_cast<std::size_t>(i - 1)] = lambda[static_cast<std::size_t>(i)];
  std::vector<std::uint8_t> mended(block, block + length);
  for (int place : places) {
    const std::uint8_t x = Locator(length, place);
    const std::uint8_t xInverse = Inverse(x);
    const std::uint8_t denominator = Evaluate(derivative, xInverse);
    if (denominator == 0) return 0;
    // The factor x comes from the first root being alpha^0. An erased codeword that was right all
    // along gets magnitude 0.
    const std::uint8_t magnitude = Multiply(Multiply(x, Evaluate(omega, xInverse)), Inverse(denominator));
    mended[static_cast<std::size_t>(place)] ^= magnitude;
  }
  bool fixed = false;
  Syndromes(mended.data(), length, eccLength, fixed);
  if (!fixed) return 0;
  std::copy(mended.begin(), mended.end(), block);
  // Counts only the places not named as erasures.
  correction.errors = errors;
  correction.erasures = erasureCount;
  return 1;
}
