/*
 * What the web build's libjpeg-turbo routines share (scripts/build-web):
 * wasm SIMD128 through clang's header, whose v128_t also computes as four
 * 32-bit lanes with C's operators, and an 8 x 8 transpose of 16-bit lanes.
 */
#ifndef WEB_JPEG_SIMD128_H
#define WEB_JPEG_SIMD128_H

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

#endif
