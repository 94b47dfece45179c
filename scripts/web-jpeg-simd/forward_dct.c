/*
 * The compressor's block steps of the web build's libjpeg-turbo in wasm
 * SIMD128: the samples of a block centred on zero, the accurate integer
 * forward DCT (jfdctint.c's arithmetic regrouped into dot products, eight
 * rows or columns at once) and the quantization by the reciprocals that the
 * library computes for SIMD coders, as its x86 and Arm routines do it.
 */
#include "simd128.h"

#define CONST_BITS 13
#define PASS1_BITS 2

GLOBAL(void)
web_convsamp(JSAMPARRAY sample_data, JDIMENSION start_col, DCTELEM *workspace)
{
  for (int row = 0; row < DCTSIZE; ++row) {
    const v128_t samples = wasm_u16x8_load8x8(sample_data[row] + start_col);
    wasm_v128_store(workspace + row * DCTSIZE, wasm_i16x8_sub(samples, wasm_i16x8_splat(CENTERJSAMPLE)));
  }
}

/* One pass over the eight lines of the block side by side in 16-bit lanes:
 * lines[k] holds element k of each line, and gets output k. The first pass
 * scales up by PASS1_BITS, the second takes that scaling out again. The sums
 * stay within 16 bits for 8-bit samples, as in the x86 and Arm routines. */
static void fdct_pass(v128_t lines[8], int first)
{
  const v128_t tmp0 = wasm_i16x8_add(lines[0], lines[7]), tmp7 = wasm_i16x8_sub(lines[0], lines[7]);
  const v128_t tmp1 = wasm_i16x8_add(lines[1], lines[6]), tmp6 = wasm_i16x8_sub(lines[1], lines[6]);
  const v128_t tmp2 = wasm_i16x8_add(lines[2], lines[5]), tmp5 = wasm_i16x8_sub(lines[2], lines[5]);
  const v128_t tmp3 = wasm_i16x8_add(lines[3], lines[4]), tmp4 = wasm_i16x8_sub(lines[3], lines[4]);
  const v128_t tmp10 = wasm_i16x8_add(tmp0, tmp3), tmp13 = wasm_i16x8_sub(tmp0, tmp3);
  const v128_t tmp11 = wasm_i16x8_add(tmp1, tmp2), tmp12 = wasm_i16x8_sub(tmp1, tmp2);
  const int bits = first ? CONST_BITS - PASS1_BITS : CONST_BITS + PASS1_BITS;
  const v128_t round = wasm_i16x8_splat(first ? 0 : 1 << (PASS1_BITS - 1));

  lines[0] = wasm_i16x8_add(wasm_i16x8_add(tmp10, tmp11), round);
  lines[4] = wasm_i16x8_add(wasm_i16x8_sub(tmp10, tmp11), round);
  lines[0] = first ? wasm_i16x8_shl(lines[0], PASS1_BITS) : wasm_i16x8_shr(lines[0], PASS1_BITS);
  lines[4] = first ? wasm_i16x8_shl(lines[4], PASS1_BITS) : wasm_i16x8_shr(lines[4], PASS1_BITS);
  v128_t even[2][2], odd[2][4];
  for (int half = 0; half < 2; ++half) {
    web_dct_rotation(tmp13, tmp12, half, &even[half][0], &even[half][1]);
    web_dct_odd_part(tmp4, tmp5, tmp6, tmp7, half, odd[half]);
  }
#define NARROW(terms, i) wasm_i16x8_narrow_i32x4(web_descale(terms[0][i], bits), web_descale(terms[1][i], bits))
  lines[2] = NARROW(even, 0);
  lines[6] = NARROW(even, 1);
  lines[7] = NARROW(odd, 0);
  lines[5] = NARROW(odd, 1);
  lines[3] = NARROW(odd, 2);
  lines[1] = NARROW(odd, 3);
#undef NARROW
}

GLOBAL(void)
web_fdct_islow(DCTELEM *data)
{
  v128_t lines[8];
  for (int row = 0; row < DCTSIZE; ++row) lines[row] = wasm_v128_load(data + row * DCTSIZE);
  web_transpose_8x8_i16(lines);  /* lines[k]: column k, so the rows pass side by side */
  fdct_pass(lines, 1);
  web_transpose_8x8_i16(lines);  /* lines[k]: row k, for the columns */
  fdct_pass(lines, 0);
  for (int row = 0; row < DCTSIZE; ++row) wasm_v128_store(data + row * DCTSIZE, lines[row]);
}

/* The high halves of the 16 x 16-bit unsigned products. */
static inline v128_t multiply_high_u16(v128_t a, v128_t b)
{
  return wasm_i16x8_shuffle(wasm_u32x4_extmul_low_u16x8(a, b), wasm_u32x4_extmul_high_u16x8(a, b),
                            1, 3, 5, 7, 9, 11, 13, 15);
}

/* divisors holds 64 reciprocals, 64 corrections, 64 scales (2^(32 - r),
 * which shift the product right by r - 16 as a multiply) and 64 shifts. */
GLOBAL(void)
web_quantize(JCOEFPTR coef_block, DCTELEM *divisors, DCTELEM *workspace)
{
  for (int i = 0; i < DCTSIZE2; i += 8) {
    const v128_t value = wasm_v128_load(workspace + i);
    const v128_t sign = wasm_i16x8_shr(value, 15);
    v128_t magnitude = wasm_i16x8_add(wasm_i16x8_abs(value), wasm_v128_load(divisors + DCTSIZE2 + i));
    magnitude = multiply_high_u16(magnitude, wasm_v128_load(divisors + i));
    magnitude = multiply_high_u16(magnitude, wasm_v128_load(divisors + 2 * DCTSIZE2 + i));
    wasm_v128_store(coef_block + i, wasm_i16x8_sub(wasm_v128_xor(magnitude, sign), sign));
  }
}
