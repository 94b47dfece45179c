/*
 * The compressor's block steps of the web build's libjpeg-turbo in wasm
 * SIMD128: the samples of a block centred on zero, the accurate integer
 * forward DCT (jfdctint.c's arithmetic, eight rows or columns at once in
 * 32-bit lanes) and the quantization by the reciprocals that the library
 * computes for SIMD coders, as its x86 and Arm routines do it.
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

static inline v128_t descale(v128_t value, int bits)
{
  return (value + (1 << (bits - 1))) >> bits;
}

/* One pass over four lines of the block: in[k] holds element k of each
 * line; out[k] gets output k. The first pass scales up by PASS1_BITS, the
 * second takes that scaling out again. */
static void fdct_pass(const v128_t in[8], v128_t out[8], int first)
{
  const v128_t tmp0 = in[0] + in[7], tmp7 = in[0] - in[7];
  const v128_t tmp1 = in[1] + in[6], tmp6 = in[1] - in[6];
  const v128_t tmp2 = in[2] + in[5], tmp5 = in[2] - in[5];
  const v128_t tmp3 = in[3] + in[4], tmp4 = in[3] - in[4];
  const v128_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
  const v128_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
  const int odd_bits = first ? CONST_BITS - PASS1_BITS : CONST_BITS + PASS1_BITS;

  out[0] = first ? (tmp10 + tmp11) << PASS1_BITS : descale(tmp10 + tmp11, PASS1_BITS);
  out[4] = first ? (tmp10 - tmp11) << PASS1_BITS : descale(tmp10 - tmp11, PASS1_BITS);
  const v128_t even = (tmp12 + tmp13) * 4433;                  /* FIX(0.541196100) */
  out[2] = descale(even + tmp13 * 6270, odd_bits);             /* FIX(0.765366865) */
  out[6] = descale(even + tmp12 * -15137, odd_bits);           /* FIX(1.847759065) */

  v128_t z1 = tmp4 + tmp7, z2 = tmp5 + tmp6, z3 = tmp4 + tmp6, z4 = tmp5 + tmp7;
  const v128_t z5 = (z3 + z4) * 9633;                          /* FIX(1.175875602) */
  const v128_t odd4 = tmp4 * 2446, odd5 = tmp5 * 16819;        /* FIX(0.298631336), FIX(2.053119869) */
  const v128_t odd6 = tmp6 * 25172, odd7 = tmp7 * 12299;       /* FIX(3.072711026), FIX(1.501321110) */
  z1 = z1 * -7373;                                             /* FIX(0.899976223) */
  z2 = z2 * -20995;                                            /* FIX(2.562915447) */
  z3 = z3 * -16069 + z5;                                       /* FIX(1.961570560) */
  z4 = z4 * -3196 + z5;                                        /* FIX(0.390180644) */
  out[7] = descale(odd4 + z1 + z3, odd_bits);
  out[5] = descale(odd5 + z2 + z4, odd_bits);
  out[3] = descale(odd6 + z2 + z3, odd_bits);
  out[1] = descale(odd7 + z1 + z4, odd_bits);
}

/* Both halves of eight vectors of eight 16-bit lanes through one pass. */
static void fdct_pass_16(v128_t lines[8], int first)
{
  v128_t low[8], high[8], low_out[8], high_out[8];
  for (int k = 0; k < 8; ++k) {
    low[k] = wasm_i32x4_extend_low_i16x8(lines[k]);
    high[k] = wasm_i32x4_extend_high_i16x8(lines[k]);
  }
  fdct_pass(low, low_out, first);
  fdct_pass(high, high_out, first);
  for (int k = 0; k < 8; ++k) lines[k] = wasm_i16x8_narrow_i32x4(low_out[k], high_out[k]);
}

GLOBAL(void)
web_fdct_islow(DCTELEM *data)
{
  v128_t lines[8];
  for (int row = 0; row < DCTSIZE; ++row) lines[row] = wasm_v128_load(data + row * DCTSIZE);
  web_transpose_8x8_i16(lines);  /* lines[k]: column k, so the rows pass side by side */
  fdct_pass_16(lines, 1);
  web_transpose_8x8_i16(lines);  /* lines[k]: row k, for the columns */
  fdct_pass_16(lines, 0);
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
