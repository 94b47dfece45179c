/*
 * libjpeg-turbo's SIMD dispatch for the web build (scripts/build-web). Each
 * routine named here gives the same samples and coefficients as the C code
 * it replaces, as libjpeg-turbo's x86 and Arm routines do, so the web page's
 * JPEG files are the Linux program's byte for byte:
 *   - colour conversion, the forward and inverse accurate integer DCTs, the
 *     quantization and the baseline Huffman coding of a block: ours, with
 *     wasm SIMD128 (color_convert.c, forward_dct.c, inverse_dct.c,
 *     huffman_encode.c);
 *   - the 2:1 downsampling and fancy upsampling (across, and across and
 *     down): libjpeg-turbo's own Neon intrinsics, compiled to wasm SIMD128
 *     through SIMDe's Neon header. Its other Neon routines ran slower that
 *     way than its C code.
 * Every routine not named here stays C (jsimd_none.c's answers): the float
 * DCT, whose SIMD output differs, and what the filter never asks for (the
 * merged and the vertical-only upsampling, the fast and reduced DCTs, the
 * progressive coding's preparation).
 * Compiled inside libjpeg-turbo's source folder, with WITH_SIMD defined for
 * the whole library (its DCT sample type and quantization divisors follow
 * it).
 */

#define jsimd_can_rgb_ycc jsimd_none_can_rgb_ycc
#define jsimd_can_rgb_gray jsimd_none_can_rgb_gray
#define jsimd_can_ycc_rgb jsimd_none_can_ycc_rgb
#define jsimd_rgb_ycc_convert jsimd_none_rgb_ycc_convert
#define jsimd_rgb_gray_convert jsimd_none_rgb_gray_convert
#define jsimd_ycc_rgb_convert jsimd_none_ycc_rgb_convert
#define jsimd_can_h2v2_downsample jsimd_none_can_h2v2_downsample
#define jsimd_can_h2v1_downsample jsimd_none_can_h2v1_downsample
#define jsimd_h2v2_downsample jsimd_none_h2v2_downsample
#define jsimd_h2v1_downsample jsimd_none_h2v1_downsample
#define jsimd_can_h2v2_fancy_upsample jsimd_none_can_h2v2_fancy_upsample
#define jsimd_can_h2v1_fancy_upsample jsimd_none_can_h2v1_fancy_upsample
#define jsimd_h2v2_fancy_upsample jsimd_none_h2v2_fancy_upsample
#define jsimd_h2v1_fancy_upsample jsimd_none_h2v1_fancy_upsample
#define jsimd_can_convsamp jsimd_none_can_convsamp
#define jsimd_can_fdct_islow jsimd_none_can_fdct_islow
#define jsimd_can_quantize jsimd_none_can_quantize
#define jsimd_can_idct_islow jsimd_none_can_idct_islow
#define jsimd_convsamp jsimd_none_convsamp
#define jsimd_fdct_islow jsimd_none_fdct_islow
#define jsimd_quantize jsimd_none_quantize
#define jsimd_idct_islow jsimd_none_idct_islow
#define jsimd_can_huff_encode_one_block jsimd_none_can_huff_encode_one_block
#define jsimd_huff_encode_one_block jsimd_none_huff_encode_one_block

/* The C answers, under other names where a routine of ours takes over. */
#include "jsimd_none.c"

#undef jsimd_can_rgb_ycc
#undef jsimd_can_rgb_gray
#undef jsimd_can_ycc_rgb
#undef jsimd_rgb_ycc_convert
#undef jsimd_rgb_gray_convert
#undef jsimd_ycc_rgb_convert
#undef jsimd_can_h2v2_downsample
#undef jsimd_can_h2v1_downsample
#undef jsimd_h2v2_downsample
#undef jsimd_h2v1_downsample
#undef jsimd_can_h2v2_fancy_upsample
#undef jsimd_can_h2v1_fancy_upsample
#undef jsimd_h2v2_fancy_upsample
#undef jsimd_h2v1_fancy_upsample
#undef jsimd_can_convsamp
#undef jsimd_can_fdct_islow
#undef jsimd_can_quantize
#undef jsimd_can_idct_islow
#undef jsimd_convsamp
#undef jsimd_fdct_islow
#undef jsimd_quantize
#undef jsimd_idct_islow
#undef jsimd_can_huff_encode_one_block
#undef jsimd_huff_encode_one_block

#include "simd/jsimd.h"

EXTERN(void) web_rgb_ycc_convert(j_compress_ptr cinfo, JSAMPARRAY input_buf, JSAMPIMAGE output_buf,
                                 JDIMENSION output_row, int num_rows, int grey);
EXTERN(void) web_ycc_rgb_convert(j_decompress_ptr cinfo, JSAMPIMAGE input_buf, JDIMENSION input_row,
                                 JSAMPARRAY output_buf, int num_rows);
EXTERN(void) web_convsamp(JSAMPARRAY sample_data, JDIMENSION start_col, DCTELEM *workspace);
EXTERN(void) web_fdct_islow(DCTELEM *data);
EXTERN(void) web_quantize(JCOEFPTR coef_block, DCTELEM *divisors, DCTELEM *workspace);
EXTERN(JOCTET *) web_huff_encode_one_block(void *state, JOCTET *buffer, JCOEFPTR block, int last_dc_val,
                                           c_derived_tbl *dctbl, c_derived_tbl *actbl);
EXTERN(void) web_idct_islow(void *dct_table, JCOEFPTR coef_block, JSAMPARRAY output_buf, JDIMENSION output_col);

#define SIMD_CAN(name) GLOBAL(int) name(void) { return 1; }

SIMD_CAN(jsimd_can_rgb_ycc)
SIMD_CAN(jsimd_can_rgb_gray)
SIMD_CAN(jsimd_can_ycc_rgb)
SIMD_CAN(jsimd_can_h2v2_downsample)
SIMD_CAN(jsimd_can_h2v1_downsample)
SIMD_CAN(jsimd_can_h2v2_fancy_upsample)
SIMD_CAN(jsimd_can_h2v1_fancy_upsample)
SIMD_CAN(jsimd_can_convsamp)
SIMD_CAN(jsimd_can_fdct_islow)
SIMD_CAN(jsimd_can_quantize)
SIMD_CAN(jsimd_can_idct_islow)
SIMD_CAN(jsimd_can_huff_encode_one_block)

GLOBAL(void)
jsimd_rgb_ycc_convert(j_compress_ptr cinfo, JSAMPARRAY input_buf, JSAMPIMAGE output_buf, JDIMENSION output_row,
                      int num_rows)
{
  web_rgb_ycc_convert(cinfo, input_buf, output_buf, output_row, num_rows, 0);
}

GLOBAL(void)
jsimd_rgb_gray_convert(j_compress_ptr cinfo, JSAMPARRAY input_buf, JSAMPIMAGE output_buf, JDIMENSION output_row,
                       int num_rows)
{
  web_rgb_ycc_convert(cinfo, input_buf, output_buf, output_row, num_rows, 1);
}

GLOBAL(void)
jsimd_ycc_rgb_convert(j_decompress_ptr cinfo, JSAMPIMAGE input_buf, JDIMENSION input_row, JSAMPARRAY output_buf,
                      int num_rows)
{
  web_ycc_rgb_convert(cinfo, input_buf, input_row, output_buf, num_rows);
}

GLOBAL(void)
jsimd_h2v2_downsample(j_compress_ptr cinfo, jpeg_component_info *compptr, JSAMPARRAY input_data,
                      JSAMPARRAY output_data)
{
  jsimd_h2v2_downsample_neon(cinfo->image_width, cinfo->max_v_samp_factor, compptr->v_samp_factor,
                             compptr->width_in_blocks, input_data, output_data);
}

GLOBAL(void)
jsimd_h2v1_downsample(j_compress_ptr cinfo, jpeg_component_info *compptr, JSAMPARRAY input_data,
                      JSAMPARRAY output_data)
{
  jsimd_h2v1_downsample_neon(cinfo->image_width, cinfo->max_v_samp_factor, compptr->v_samp_factor,
                             compptr->width_in_blocks, input_data, output_data);
}

GLOBAL(void)
jsimd_h2v2_fancy_upsample(j_decompress_ptr cinfo, jpeg_component_info *compptr, JSAMPARRAY input_data,
                          JSAMPARRAY *output_data_ptr)
{
  jsimd_h2v2_fancy_upsample_neon(cinfo->max_v_samp_factor, compptr->downsampled_width, input_data,
                                 output_data_ptr);
}

GLOBAL(void)
jsimd_h2v1_fancy_upsample(j_decompress_ptr cinfo, jpeg_component_info *compptr, JSAMPARRAY input_data,
                          JSAMPARRAY *output_data_ptr)
{
  jsimd_h2v1_fancy_upsample_neon(cinfo->max_v_samp_factor, compptr->downsampled_width, input_data,
                                 output_data_ptr);
}

GLOBAL(void)
jsimd_convsamp(JSAMPARRAY sample_data, JDIMENSION start_col, DCTELEM *workspace)
{
  web_convsamp(sample_data, start_col, workspace);
}

GLOBAL(void)
jsimd_fdct_islow(DCTELEM *data)
{
  web_fdct_islow(data);
}

GLOBAL(void)
jsimd_quantize(JCOEFPTR coef_block, DCTELEM *divisors, DCTELEM *workspace)
{
  web_quantize(coef_block, divisors, workspace);
}

GLOBAL(void)
jsimd_idct_islow(j_decompress_ptr cinfo, jpeg_component_info *compptr, JCOEFPTR coef_block, JSAMPARRAY output_buf,
                 JDIMENSION output_col)
{
  web_idct_islow(compptr->dct_table, coef_block, output_buf, output_col);
}

GLOBAL(JOCTET *)
jsimd_huff_encode_one_block(void *state, JOCTET *buffer, JCOEFPTR block, int last_dc_val, c_derived_tbl *dctbl,
                            c_derived_tbl *actbl)
{
  return web_huff_encode_one_block(state, buffer, block, last_dc_val, dctbl, actbl);
}
