/*
 * The decoder's accurate integer inverse DCT for the web build's
 * libjpeg-turbo in wasm SIMD128: jidctint.c's arithmetic regrouped into dot
 * products, eight columns or rows at once. As libjpeg-turbo's x86 routines
 * do, it dequantizes and adds in 16-bit lanes, keeps 16-bit results between
 * the passes with saturation and clamps the samples to 0..255 (the C code's
 * table wraps only far outside what a block of valid coefficients gives).
 */
#include "simd128.h"

#define CONST_BITS 13
#define PASS1_BITS 2

/* One pass over eight lines side by side: lines[k] holds coefficient k of
 * each line, and gets output k, descaled by bits. */
static void idct_pass(v128_t lines[8], int bits)
{
  const v128_t sum = wasm_i16x8_add(lines[0], lines[4]), difference = wasm_i16x8_sub(lines[0], lines[4]);
  v128_t out[8][2];
  for (int half = 0; half < 2; ++half) {
    v128_t tmp2, tmp3, odd[4];
    web_dct_rotation(lines[2], lines[6], half, &tmp3, &tmp2);
    const v128_t tmp0 = (half ? wasm_i32x4_extend_high_i16x8(sum) : wasm_i32x4_extend_low_i16x8(sum)) << CONST_BITS;
    const v128_t tmp1 = (half ? wasm_i32x4_extend_high_i16x8(difference) : wasm_i32x4_extend_low_i16x8(difference))
                        << CONST_BITS;
    const v128_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    web_dct_odd_part(lines[7], lines[5], lines[3], lines[1], half, odd);
    out[0][half] = web_descale(tmp10 + odd[3], bits);
    out[7][half] = web_descale(tmp10 - odd[3], bits);
    out[1][half] = web_descale(tmp11 + odd[2], bits);
    out[6][half] = web_descale(tmp11 - odd[2], bits);
    out[2][half] = web_descale(tmp12 + odd[1], bits);
    out[5][half] = web_descale(tmp12 - odd[1], bits);
    out[3][half] = web_descale(tmp13 + odd[0], bits);
    out[4][half] = web_descale(tmp13 - odd[0], bits);
  }
  for (int k = 0; k < 8; ++k) lines[k] = wasm_i16x8_narrow_i32x4(out[k][0], out[k][1]);
}

GLOBAL(void)
web_idct_islow(void *dct_table, JCOEFPTR coef_block, JSAMPARRAY output_buf, JDIMENSION output_col)
{
  const ISLOW_MULT_TYPE *quant = (const ISLOW_MULT_TYPE *)dct_table;
  v128_t lines[8];
  /* A block of its DC coefficient alone is one sample throughout: what the
   * passes below give it, in their 16-bit product and saturations. */
  v128_t ac = wasm_i16x8_replace_lane(wasm_v128_load(coef_block), 0, 0);
  for (int k = 1; k < 8; ++k) ac = wasm_v128_or(ac, wasm_v128_load(coef_block + k * DCTSIZE));
  if (!wasm_v128_any_true(ac)) {
    const int dc = (int16_t)(uint16_t)((unsigned)coef_block[0] * (unsigned)quant[0]);
    const int first_pass = dc * (1 << PASS1_BITS) < INT16_MIN ? INT16_MIN
                           : dc * (1 << PASS1_BITS) > INT16_MAX ? INT16_MAX : dc * (1 << PASS1_BITS);
    const int value = (first_pass + (1 << (PASS1_BITS + 2))) >> (PASS1_BITS + 3);
    const JSAMPLE sample = (JSAMPLE)(value < -CENTERJSAMPLE ? 0 : value > CENTERJSAMPLE - 1 ? MAXJSAMPLE
                                                                                          : value + CENTERJSAMPLE);
    for (int row = 0; row < DCTSIZE; ++row) memset(output_buf[row] + output_col, sample, DCTSIZE);
    return;
  }
  /* Columns side by side: row k of the coefficients, dequantized. */
  for (int k = 0; k < 8; ++k) {
    lines[k] = wasm_i16x8_mul(wasm_v128_load(coef_block + k * DCTSIZE), wasm_v128_load(quant + k * DCTSIZE));
  }
  idct_pass(lines, CONST_BITS - PASS1_BITS);
  web_transpose_8x8_i16(lines);  /* lines[k]: element k of each row */
  idct_pass(lines, CONST_BITS + PASS1_BITS + 3);
  web_transpose_8x8_i16(lines);  /* lines[k]: row k */
  for (int row = 0; row < DCTSIZE; row += 2) {
    const v128_t samples = wasm_v128_xor(wasm_i8x16_narrow_i16x8(lines[row], lines[row + 1]),
                                         wasm_i8x16_splat((int8_t)0x80));
    wasm_v128_store64_lane(output_buf[row] + output_col, samples, 0);
    wasm_v128_store64_lane(output_buf[row + 1] + output_col, samples, 1);
  }
}
