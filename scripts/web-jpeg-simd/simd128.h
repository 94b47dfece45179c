/*
 * What the web build's libjpeg-turbo routines share (scripts/build-web):
 * wasm SIMD128 through clang's header, whose v128_t also computes as four
 * 32-bit lanes with C's operators, and an 8 x 8 transpose of 16-bit lanes.
 */
#ifndef WEB_JPEG_SIMD128_H
#define WEB_JPEG_SIMD128_H

#include <stdint.h>
#include <wasm_simd128.h>

#define JPEG_INTERNALS
#include "jinclude.h"
#include "jpeglib.h"
#include "jdct.h"

/* libjpeg-turbo's fixed-point constants, made as it makes them. */
#define WEB_FIX(x, bits) ((int32_t)((x) * (1L << (bits)) + 0.5))

/* rows[i] lane j becomes rows[j] lane i. */
static inline void web_transpose_8x8_i16(v128_t rows[8])
{
  v128_t pairs[8], quads[8];
  for (int i = 0; i < 8; i += 2) {
    pairs[i] = wasm_i16x8_shuffle(rows[i], rows[i + 1], 0, 8, 1, 9, 2, 10, 3, 11);
    pairs[i + 1] = wasm_i16x8_shuffle(rows[i], rows[i + 1], 4, 12, 5, 13, 6, 14, 7, 15);
  }
  for (int i = 0; i < 8; i += 4) {
    quads[i] = wasm_i32x4_shuffle(pairs[i], pairs[i + 2], 0, 4, 1, 5);
    quads[i + 1] = wasm_i32x4_shuffle(pairs[i], pairs[i + 2], 2, 6, 3, 7);
    quads[i + 2] = wasm_i32x4_shuffle(pairs[i + 1], pairs[i + 3], 0, 4, 1, 5);
    quads[i + 3] = wasm_i32x4_shuffle(pairs[i + 1], pairs[i + 3], 2, 6, 3, 7);
  }
  for (int i = 0; i < 4; ++i) {
    rows[2 * i] = wasm_i64x2_shuffle(quads[i], quads[i + 4], 0, 2);
    rows[2 * i + 1] = wasm_i64x2_shuffle(quads[i], quads[i + 4], 1, 3);
  }
}

/* Lanes 0-3 (or 4-7) of x and y side by side, as pairs for a dot product. */
static inline v128_t web_pairs_low(v128_t x, v128_t y)
{
  return wasm_i16x8_shuffle(x, y, 0, 8, 1, 9, 2, 10, 3, 11);
}

static inline v128_t web_pairs_high(v128_t x, v128_t y)
{
  return wasm_i16x8_shuffle(x, y, 4, 12, 5, 13, 6, 14, 7, 15);
}

static inline v128_t web_pairs(v128_t x, v128_t y, int high)
{
  return high ? web_pairs_high(x, y) : web_pairs_low(x, y);
}

/* x * a + y * b in 32-bit lanes, from pairs of 16-bit lanes. */
static inline v128_t web_dot(v128_t pairs, int16_t a, int16_t b)
{
  return wasm_i32x4_dot_i16x8(pairs, wasm_i16x8_make(a, b, a, b, a, b, a, b));
}

static inline v128_t web_descale(v128_t value, int bits)
{
  return (value + (1 << (bits - 1))) >> bits;
}

/* The accurate integer DCTs' constants (jfdctint.c, jidctint.c). */
enum {
  WEB_F0298 = 2446, WEB_F0390 = 3196, WEB_F0541 = 4433, WEB_F0765 = 6270, WEB_F0899 = 7373, WEB_F1175 = 9633,
  WEB_F1501 = 12299, WEB_F1847 = 15137, WEB_F1961 = 16069, WEB_F2053 = 16819, WEB_F2562 = 20995, WEB_F3072 = 25172
};

/* The even rotation both DCTs share: low * (F0541 + F0765) + high * F0541
 * and low * F0541 + high * (F0541 - F1847), the C code's
 * MULTIPLY(low + high, F0541) + MULTIPLY(low, F0765) and
 * MULTIPLY(low + high, F0541) - MULTIPLY(high, F1847) regrouped. */
static inline void web_dct_rotation(v128_t low, v128_t high, int half, v128_t *plus, v128_t *minus)
{
  const v128_t pairs = web_pairs(low, high, half);
  *plus = web_dot(pairs, WEB_F0541 + WEB_F0765, WEB_F0541);
  *minus = web_dot(pairs, WEB_F0541, WEB_F0541 - WEB_F1847);
}

/* The odd part both DCTs share, its products regrouped by line so that each
 * output is two dot products. The lines are tmp4, tmp5, tmp6, tmp7 of the
 * forward DCT (out: its outputs 7, 5, 3, 1 before descaling) and tmp0, tmp1,
 * tmp2, tmp3 of the inverse (out: those four after the odd part), for lanes
 * 0-3 or 4-7 (half). */
static inline void web_dct_odd_part(v128_t first, v128_t inner_first, v128_t inner_last, v128_t last, int half,
                                    v128_t out[4])
{
  const v128_t z = web_pairs(wasm_i16x8_add(first, inner_last), wasm_i16x8_add(inner_first, last), half);
  const v128_t outer = web_pairs(first, last, half), inner = web_pairs(inner_first, inner_last, half);
  const v128_t z3 = web_dot(z, WEB_F1175 - WEB_F1961, WEB_F1175);
  const v128_t z4 = web_dot(z, WEB_F1175, WEB_F1175 - WEB_F0390);
  out[0] = web_dot(outer, WEB_F0298 - WEB_F0899, -WEB_F0899) + z3;
  out[1] = web_dot(inner, WEB_F2053 - WEB_F2562, -WEB_F2562) + z4;
  out[2] = web_dot(inner, -WEB_F2562, WEB_F3072 - WEB_F2562) + z3;
  out[3] = web_dot(outer, -WEB_F0899, WEB_F1501 - WEB_F0899) + z4;
}

#endif
