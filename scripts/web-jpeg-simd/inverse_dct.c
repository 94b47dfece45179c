/*
 * The decoder's accurate integer inverse DCT for the web build's
 * libjpeg-turbo in wasm SIMD128: jidctint.c's arithmetic, eight columns or
 * rows at once in 32-bit lanes. As libjpeg-turbo's x86 routines do, the
 * passes keep 16-bit results with saturation and the samples are clamped to
 * 0..255 (the C code's table wraps only far outside what a block of valid
 * coefficients gives).
 */
#include "simd128.h"

#define CONST_BITS 13
#define PASS1_BITS 2

static inline v128_t descale(v128_t value, int bits)
{
  return (value + (1 << (bits - 1))) >> bits;
}

/* One pass over four lines: in[k] holds coefficient k of each line, out[k]
 * gets output k, descaled by bits. */
static void idct_pass(const v128_t in[8], v128_t out[8], int bits)
{
  v128_t z2 = in[2], z3 = in[6];
  const v128_t z1 = (z2 + z3) * 4433;                          /* FIX(0.541196100) */
  v128_t tmp2 = z1 + z3 * -15137;                              /* FIX(1.847759065) */
  v128_t tmp3 = z1 + z2 * 6270;                                /* FIX(0.765366865) */
  v128_t tmp0 = (in[0] + in[4]) << CONST_BITS;
  v128_t tmp1 = (in[0] - in[4]) << CONST_BITS;
  const v128_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
  const v128_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;

  tmp0 = in[7];
  tmp1 = in[5];
  tmp2 = in[3];
  tmp3 = in[1];
  v128_t odd1 = tmp0 + tmp3, odd2 = tmp1 + tmp2, odd3 = tmp0 + tmp2, odd4 = tmp1 + tmp3;
  const v128_t z5 = (odd3 + odd4) * 9633;                      /* FIX(1.175875602) */
  tmp0 = tmp0 * 2446;                                          /* FIX(0.298631336) */
  tmp1 = tmp1 * 16819;                                         /* FIX(2.053119869) */
  tmp2 = tmp2 * 25172;                                         /* FIX(3.072711026) */
  tmp3 = tmp3 * 12299;                                         /* FIX(1.501321110) */
  odd1 = odd1 * -7373;                                         /* FIX(0.899976223) */
  odd2 = odd2 * -20995;                                        /* FIX(2.562915447) */
  odd3 = odd3 * -16069 + z5;                                   /* FIX(1.961570560) */
  odd4 = odd4 * -3196 + z5;                                    /* FIX(0.390180644) */
  tmp0 += odd1 + odd3;
  tmp1 += odd2 + odd4;
  tmp2 += odd2 + odd3;
  tmp3 += odd1 + odd4;

  out[0] = descale(tmp10 + tmp3, bits);
  out[7] = descale(tmp10 - tmp3, bits);
  out[1] = descale(tmp11 + tmp2, bits);
  out[6] = descale(tmp11 - tmp2, bits);
  out[2] = descale(tmp12 + tmp1, bits);
  out[5] = descale(tmp12 - tmp1, bits);
  out[3] = descale(tmp13 + tmp0, bits);
  out[4] = descale(tmp13 - tmp0, bits);
}

/* Both halves of eight vectors of eight 16-bit lanes through one pass;
 * low and high hold them widened to 32 bits. */
static void idct_pass_16(v128_t low[8], v128_t high[8], v128_t lines[8], int bits)
{
  v128_t low_out[8], high_out[8];
  idct_pass(low, low_out, bits);
  idct_pass(high, high_out, bits);
  for (int k = 0; k < 8; ++k) lines[k] = wasm_i16x8_narrow_i32x4(low_out[k], high_out[k]);
}

GLOBAL(void)
web_idct_islow(void *dct_table, JCOEFPTR coef_block, JSAMPARRAY output_buf, JDIMENSION output_col)
{
  const ISLOW_MULT_TYPE *quant = (const ISLOW_MULT_TYPE *)dct_table;
  v128_t low[8], high[8], lines[8];
  /* Columns side by side: row k of coefficients, dequantized. */
  for (int k = 0; k < 8; ++k) {
    const v128_t coef = wasm_v128_load(coef_block + k * DCTSIZE), step = wasm_v128_load(quant + k * DCTSIZE);
    low[k] = wasm_i32x4_extmul_low_i16x8(coef, step);
    high[k] = wasm_i32x4_extmul_high_i16x8(coef, step);
  }
  idct_pass_16(low, high, lines, CONST_BITS - PASS1_BITS);
  web_transpose_8x8_i16(lines);  /* lines[k]: element k of each row */
  for (int k = 0; k < 8; ++k) {
    low[k] = wasm_i32x4_extend_low_i16x8(lines[k]);
    high[k] = wasm_i32x4_extend_high_i16x8(lines[k]);
  }
  idct_pass_16(low, high, lines, CONST_BITS + PASS1_BITS + 3);
  web_transpose_8x8_i16(lines);  /* lines[k]: row k */
  for (int row = 0; row < DCTSIZE; row += 2) {
    const v128_t samples = wasm_v128_xor(wasm_i8x16_narrow_i16x8(lines[row], lines[row + 1]),
                                         wasm_i8x16_splat((int8_t)0x80));
    wasm_v128_store64_lane(output_buf[row] + output_col, samples, 0);
    wasm_v128_store64_lane(output_buf[row + 1] + output_col, samples, 1);
  }
}
