#include "jpeg/swap_red_blue.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BRELVO_SWAP_WITH_SHUFFLE 1
#endif

namespace {

#ifdef BRELVO_SWAP_WITH_SHUFFLE
// The dialog swaps every pixel of the picture twice per option change; byte
// by byte that costs a sixth of the library's own work. Sixteen pixels are 48
// bytes, three whole 16-byte registers: each output register is a byte
// shuffle of its own input and its neighbours' bytes at the two pixels that
// straddle a register boundary. Loads and stores never overlap, so no store
// has to be forwarded to a later load.

using ShuffleMask = std::array<std::int8_t, 16>;

// Where byte i of the swapped pixels comes from.
constexpr int SourceByte(int i) { return i % 3 == 0 ? i + 2 : i % 3 == 2 ? i - 2 : i; }

// masks[out][in]: the bytes of register `out` taken from register `in`; the
// others are zeroed (high bit set) so the three parts can be or-ed together.
constexpr std::array<std::array<ShuffleMask, 3>, 3> MakeShuffleMasks() {
  std::array<std::array<ShuffleMask, 3>, 3> masks{};
  for (int out = 0; out < 3; ++out) {
    for (int in = 0; in < 3; ++in) {
      for (int j = 0; j < 16; ++j) {
        const int source = SourceByte(16 * out + j);
        masks[out][in][j] = source / 16 == in ? static_cast<std::int8_t>(source % 16) : static_cast<std::int8_t>(-128);
      }
    }
  }
  return masks;
}

constexpr std::array<std::array<ShuffleMask, 3>, 3> kShuffleMasks = MakeShuffleMasks();

__attribute__((target("ssse3"))) __m128i Mask(int out, int in) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffleMasks[out][in].data()));
}

// Returns the pixels done, a multiple of 16.
__attribute__((target("ssse3"))) std::size_t SwapWithShuffle(std::uint8_t* pixels, std::size_t count) {
  const __m128i m00 = Mask(0, 0), m01 = Mask(0, 1);
  const __m128i m10 = Mask(1, 0), m11 = Mask(1, 1), m12 = Mask(1, 2);
  const __m128i m21 = Mask(2, 1), m22 = Mask(2, 2);
  std::size_t done = 0;
  for (; count - done >= 16; done += 16) {
    __m128i* at = reinterpret_cast<__m128i*>(pixels + done * 3);
    const __m128i a = _mm_loadu_si128(at);
    const __m128i b = _mm_loadu_si128(at + 1);
    const __m128i c = _mm_loadu_si128(at + 2);
    _mm_storeu_si128(at, _mm_or_si128(_mm_shuffle_epi8(a, m00), _mm_shuffle_epi8(b, m01)));
    _mm_storeu_si128(at + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m10), _mm_shuffle_epi8(b, m11)),
                                          _mm_shuffle_epi8(c, m12)));
    _mm_storeu_si128(at + 2, _mm_or_si128(_mm_shuffle_epi8(b, m21), _mm_shuffle_epi8(c, m22)));
  }
  return done;
}

bool HasShuffle() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}
#endif

}  // namespace

void SwapRedAndBlue(std::uint8_t* pixels, std::size_t count) {
  std::size_t done = 0;
#ifdef BRELVO_SWAP_WITH_SHUFFLE
  static const bool shuffle = HasShuffle();
  if (shuffle) done = SwapWithShuffle(pixels, count);
#endif
  for (; done < count; ++done) {
    std::uint8_t* pixel = pixels + done * 3;
    const std::uint8_t first = pixel[0];
    pixel[0] = pixel[2];
    pixel[2] = first;
  }
}
