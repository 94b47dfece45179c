/*
 * The colour conversions of the web build's libjpeg-turbo in wasm SIMD128,
 * 16 pixels at a time, with the C code's fixed-point arithmetic exactly (its
 * tables hold these products), so the samples are the same: RGB to YCbCr and
 * to grey when compressing, YCbCr to RGB when decoding. Three-byte pixels go
 * through vectors; the rest of a row, and four-byte layouts, one at a time.
 */
#include "simd128.h"

#define SCALE 16
#define HALF (1 << (SCALE - 1))
#define CBCR_OFFSET (CENTERJSAMPLE << SCALE)

/* Bytes 3i + k of 48 as lanes i of channel[k]. */
static inline void split_pixels(const JSAMPLE *in, v128_t channel[3])
{
  v128_t a = wasm_v128_load(in), b = wasm_v128_load(in + 16), c = wasm_v128_load(in + 32);
  v128_t t0 = wasm_i8x16_shuffle(a, b, 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0);
  v128_t t1 = wasm_i8x16_shuffle(a, b, 1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 0, 0, 0, 0, 0);
  v128_t t2 = wasm_i8x16_shuffle(a, b, 2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 0, 0, 0, 0, 0, 0);
  channel[0] = wasm_i8x16_shuffle(t0, c, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29);
  channel[1] = wasm_i8x16_shuffle(t1, c, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 21, 24, 27, 30);
  channel[2] = wasm_i8x16_shuffle(t2, c, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 19, 22, 25, 28, 31);
}

/* The reverse of split_pixels. */
static inline void join_pixels(const v128_t channel[3], JSAMPLE *out)
{
  v128_t t0 = wasm_i8x16_shuffle(channel[0], channel[1], 0, 16, 0, 1, 17, 0, 2, 18, 0, 3, 19, 0, 4, 20, 0, 5);
  v128_t t1 = wasm_i8x16_shuffle(channel[0], channel[1], 21, 0, 6, 22, 0, 7, 23, 0, 8, 24, 0, 9, 25, 0, 10, 26);
  v128_t t2 = wasm_i8x16_shuffle(channel[0], channel[1], 0, 11, 27, 0, 12, 28, 0, 13, 29, 0, 14, 30, 0, 15, 31, 0);
  wasm_v128_store(out, wasm_i8x16_shuffle(t0, channel[2], 0, 1, 16, 3, 4, 17, 6, 7, 18, 9, 10, 19, 12, 13, 20, 15));
  wasm_v128_store(out + 16,
                  wasm_i8x16_shuffle(t1, channel[2], 0, 21, 2, 3, 22, 5, 6, 23, 8, 9, 24, 11, 12, 25, 14, 15));
  wasm_v128_store(out + 32,
                  wasm_i8x16_shuffle(t2, channel[2], 26, 1, 2, 27, 4, 5, 28, 7, 8, 29, 10, 11, 30, 13, 14, 31));
}

/* Bytes 0-7 (or 8-15) as 16-bit lanes. */
static inline v128_t widen_half(v128_t bytes, int high)
{
  return high ? wasm_u16x8_extend_high_u8x16(bytes) : wasm_u16x8_extend_low_u8x16(bytes);
}

static inline int32_t luma(int32_t r, int32_t g, int32_t b)
{
  return (WEB_FIX(0.29900, SCALE) * r + WEB_FIX(0.58700, SCALE) * g + WEB_FIX(0.11400, SCALE) * b + HALF) >> SCALE;
}

static inline int32_t blue_chroma(int32_t r, int32_t g, int32_t b)
{
  return (-WEB_FIX(0.16874, SCALE) * r - WEB_FIX(0.33126, SCALE) * g + WEB_FIX(0.50000, SCALE) * b +
          CBCR_OFFSET + HALF - 1) >> SCALE;
}

static inline int32_t red_chroma(int32_t r, int32_t g, int32_t b)
{
  return (WEB_FIX(0.50000, SCALE) * r - WEB_FIX(0.41869, SCALE) * g - WEB_FIX(0.08131, SCALE) * b +
          CBCR_OFFSET + HALF - 1) >> SCALE;
}

/* The same sums for 8 pixels of 16-bit lanes, half by half, as dot
 * products of pairs of channels; a factor beyond 16 bits is a product of
 * unsigned 16-bit lanes, or a shift. */
static inline v128_t luma8(v128_t r, v128_t g, v128_t b)
{
  v128_t half[2];
  for (int high = 0; high < 2; ++high) {
    const v128_t green = high ? wasm_u32x4_extmul_high_u16x8(g, wasm_u16x8_splat(WEB_FIX(0.58700, SCALE)))
                              : wasm_u32x4_extmul_low_u16x8(g, wasm_u16x8_splat(WEB_FIX(0.58700, SCALE)));
    half[high] = (web_dot(web_pairs(r, b, high), WEB_FIX(0.29900, SCALE), WEB_FIX(0.11400, SCALE)) + green + HALF) >>
                 SCALE;
  }
  return wasm_i16x8_narrow_i32x4(half[0], half[1]);
}

/* Cb from (r, g) and b, or Cr from (g, b) and r: the halved channel alone. */
static inline v128_t chroma8(v128_t first, v128_t second, int16_t first_factor, int16_t second_factor, v128_t halved)
{
  v128_t half[2];
  for (int high = 0; high < 2; ++high) {
    const v128_t alone = (high ? wasm_u32x4_extend_high_u16x8(halved) : wasm_u32x4_extend_low_u16x8(halved))
                         << (SCALE - 1);
    half[high] = (web_dot(web_pairs(first, second, high), first_factor, second_factor) + alone +
                  (CBCR_OFFSET + HALF - 1)) >> SCALE;
  }
  return wasm_i16x8_narrow_i32x4(half[0], half[1]);
}

GLOBAL(void)
web_rgb_ycc_convert(j_compress_ptr cinfo, JSAMPARRAY input_buf, JSAMPIMAGE output_buf, JDIMENSION output_row,
                    int num_rows, int grey)
{
  const J_COLOR_SPACE space = cinfo->in_color_space;
  const int size = rgb_pixelsize[space], red = rgb_red[space], green = rgb_green[space], blue = rgb_blue[space];
  const JDIMENSION width = cinfo->image_width;
  for (; num_rows > 0; --num_rows, ++output_row) {
    const JSAMPLE *in = *input_buf++;
    JSAMPLE *y_out = output_buf[0][output_row];
    JSAMPLE *cb_out = grey ? NULL : output_buf[1][output_row];
    JSAMPLE *cr_out = grey ? NULL : output_buf[2][output_row];
    JDIMENSION col = 0;
    for (; size == 3 && col + 16 <= width; col += 16, in += 48) {
      v128_t channel[3], y[2], cb[2], cr[2];
      split_pixels(in, channel);
      for (int high = 0; high < 2; ++high) {
        const v128_t r = widen_half(channel[red], high), g = widen_half(channel[green], high);
        const v128_t b = widen_half(channel[blue], high);
        y[high] = luma8(r, g, b);
        if (grey) continue;
        cb[high] = chroma8(r, g, -WEB_FIX(0.16874, SCALE), -WEB_FIX(0.33126, SCALE), b);
        cr[high] = chroma8(g, b, -WEB_FIX(0.41869, SCALE), -WEB_FIX(0.08131, SCALE), r);
      }
      wasm_v128_store(y_out + col, wasm_u8x16_narrow_i16x8(y[0], y[1]));
      if (grey) continue;
      wasm_v128_store(cb_out + col, wasm_u8x16_narrow_i16x8(cb[0], cb[1]));
      wasm_v128_store(cr_out + col, wasm_u8x16_narrow_i16x8(cr[0], cr[1]));
    }
    for (; col < width; ++col, in += size) {
      y_out[col] = (JSAMPLE)luma(in[red], in[green], in[blue]);
      if (grey) continue;
      cb_out[col] = (JSAMPLE)blue_chroma(in[red], in[green], in[blue]);
      cr_out[col] = (JSAMPLE)red_chroma(in[red], in[green], in[blue]);
    }
  }
}

/* (pairs . (a, b) + 32768) >> 16 for 8 lanes, as 16-bit lanes. */
static inline v128_t scaled_dot8(v128_t x, v128_t y, int16_t a, int16_t b)
{
  return wasm_i16x8_narrow_i32x4((web_dot(web_pairs_low(x, y), a, b) + HALF) >> SCALE,
                                 (web_dot(web_pairs_high(x, y), a, b) + HALF) >> SCALE);
}

/* R, G and B of 8 pixels from Y and the chroma less 128, with the C code's
 * factors beyond 16 bits split into a whole part and a dot product:
 * 1.40200 = 1 + 26345 / 65536, 1.77200 = 2 - 14942 / 65536 and
 * -0.71414 = -1 + 18734 / 65536. */
static inline void rgb8(v128_t y, v128_t blue_offset, v128_t red_offset, v128_t *r, v128_t *g, v128_t *b)
{
  const v128_t none = wasm_i16x8_splat(0);
  *r = wasm_i16x8_add(wasm_i16x8_add(y, red_offset),
                      scaled_dot8(red_offset, none, WEB_FIX(1.40200, SCALE) - (1 << SCALE), 0));
  *g = wasm_i16x8_add(wasm_i16x8_sub(y, red_offset),
                      scaled_dot8(blue_offset, red_offset, -WEB_FIX(0.34414, SCALE),
                                  (1 << SCALE) - WEB_FIX(0.71414, SCALE)));
  *b = wasm_i16x8_add(wasm_i16x8_add(y, wasm_i16x8_shl(blue_offset, 1)),
                      scaled_dot8(blue_offset, none, WEB_FIX(1.77200, SCALE) - (2 << SCALE), 0));
}

static inline int32_t clamp_sample(int32_t value)
{
  return value < 0 ? 0 : value > MAXJSAMPLE ? MAXJSAMPLE : value;
}

GLOBAL(void)
web_ycc_rgb_convert(j_decompress_ptr cinfo, JSAMPIMAGE input_buf, JDIMENSION input_row, JSAMPARRAY output_buf,
                    int num_rows)
{
  const J_COLOR_SPACE space = cinfo->out_color_space;
  const int size = rgb_pixelsize[space], red = rgb_red[space], green = rgb_green[space], blue = rgb_blue[space];
  const JDIMENSION width = cinfo->output_width;
  for (; num_rows > 0; --num_rows, ++input_row) {
    const JSAMPLE *y_in = input_buf[0][input_row], *cb_in = input_buf[1][input_row];
    const JSAMPLE *cr_in = input_buf[2][input_row];
    JSAMPLE *out = *output_buf++;
    JDIMENSION col = 0;
    for (; size == 3 && col + 16 <= width; col += 16, out += 48) {
      const v128_t y = wasm_v128_load(y_in + col), cb = wasm_v128_load(cb_in + col);
      const v128_t cr = wasm_v128_load(cr_in + col);
      v128_t r[2], g[2], b[2], channel[3];
      for (int high = 0; high < 2; ++high) {
        rgb8(widen_half(y, high), wasm_i16x8_sub(widen_half(cb, high), wasm_i16x8_splat(CENTERJSAMPLE)),
             wasm_i16x8_sub(widen_half(cr, high), wasm_i16x8_splat(CENTERJSAMPLE)), &r[high], &g[high], &b[high]);
      }
      channel[red] = wasm_u8x16_narrow_i16x8(r[0], r[1]);
      channel[green] = wasm_u8x16_narrow_i16x8(g[0], g[1]);
      channel[blue] = wasm_u8x16_narrow_i16x8(b[0], b[1]);
      join_pixels(channel, out);
    }
    for (; col < width; ++col, out += size) {
      const int32_t luma_value = y_in[col], blue_offset = cb_in[col] - CENTERJSAMPLE;
      const int32_t red_offset = cr_in[col] - CENTERJSAMPLE;
      out[red] = (JSAMPLE)clamp_sample(luma_value + ((WEB_FIX(1.40200, SCALE) * red_offset + HALF) >> SCALE));
      out[green] = (JSAMPLE)clamp_sample(
        luma_value + ((-WEB_FIX(0.34414, SCALE) * blue_offset + HALF - WEB_FIX(0.71414, SCALE) * red_offset) >> SCALE));
      out[blue] = (JSAMPLE)clamp_sample(luma_value + ((WEB_FIX(1.77200, SCALE) * blue_offset + HALF) >> SCALE));
      if (size == 4) out[6 - red - green - blue] = MAXJSAMPLE;  /* the fourth byte, opaque */
    }
  }
}
