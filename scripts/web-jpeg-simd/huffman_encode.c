/*
 * The baseline Huffman coding of one block for the web build's
 * libjpeg-turbo (jchuff.c's SIMD hook): the coefficients in zigzag order,
 * a bitmap of the nonzero ones made with wasm SIMD128, and a walk over the
 * set bits only, where the C code tests each of the 63. The codes, their
 * order and the byte stuffing are jchuff.c's, into the 64-bit bit buffer that
 * jchuff.c keeps for SIMD coders, so the bytes are the same.
 */
#include <limits.h>

#include "simd128.h"
#include "jchuff.h"

/* jchuff.c's working state as its SIMD coders see it. */
typedef struct {
  JOCTET *next_output_byte;
  size_t free_in_buffer;
  struct {
    unsigned long long put_buffer;
    int free_bits;  /* bits still free in put_buffer */
    int last_dc_val[MAX_COMPS_IN_SCAN];
  } cur;
  j_compress_ptr cinfo;
  int simd;
} web_working_state;

/* Output byte b and, speculatively, a 0 after it, kept only after 0xFF. */
#define EMIT_BYTE(b) { \
  buffer[0] = (JOCTET)(b); \
  buffer[1] = 0; \
  buffer -= -2 + ((JOCTET)(b) < 0xFF); \
}

#define FLUSH() { \
  if (put_buffer & 0x8080808080808080ULL & ~(put_buffer + 0x0101010101010101ULL)) { \
    for (int shift = 56; shift >= 0; shift -= 8) EMIT_BYTE(put_buffer >> shift) \
  } else { \
    for (int shift = 56, i = 0; shift >= 0; shift -= 8, ++i) buffer[i] = (JOCTET)(put_buffer >> shift); \
    buffer += 8; \
  } \
}

#define PUT_BITS(code, size) { \
  free_bits -= (size); \
  if (free_bits < 0) { \
    put_buffer = (put_buffer << ((size) + free_bits)) | ((code) >> -free_bits); \
    FLUSH() \
    free_bits += 64; \
    put_buffer = (code); \
  } else { \
    put_buffer = (put_buffer << (size)) | (code); \
  } \
}

/* The code of a symbol, then nbits bits of the value (its complement when
 * negative, as temp holds it). */
#define PUT_CODE(code, size) { \
  temp &= (((JLONG)1) << nbits) - 1; \
  temp |= (code) << nbits; \
  nbits += (size); \
  PUT_BITS((unsigned long long)temp, nbits) \
}

/* Bit k set where zigzag[k] is not zero. */
static inline unsigned long long nonzero_bitmap(const JCOEF zigzag[DCTSIZE2])
{
  unsigned long long bitmap = 0;
  for (int i = 0; i < DCTSIZE2; i += 16) {
    const v128_t zero = wasm_i16x8_splat(0);
    const v128_t low = wasm_i16x8_ne(wasm_v128_load(zigzag + i), zero);
    const v128_t high = wasm_i16x8_ne(wasm_v128_load(zigzag + i + 8), zero);
    bitmap |= (unsigned long long)wasm_i8x16_bitmask(wasm_i8x16_narrow_i16x8(low, high)) << i;
  }
  return bitmap;
}

GLOBAL(JOCTET *)
web_huff_encode_one_block(void *state_pointer, JOCTET *buffer, JCOEFPTR block, int last_dc_val,
                          c_derived_tbl *dctbl, c_derived_tbl *actbl)
{
  web_working_state *state = (web_working_state *)state_pointer;
  unsigned long long put_buffer = state->cur.put_buffer;
  int free_bits = state->cur.free_bits;
  JCOEF zigzag[DCTSIZE2] __attribute__((aligned(16)));
  int temp, nbits;

  zigzag[0] = 0;
  for (int k = 1; k < DCTSIZE2; ++k) zigzag[k] = block[jpeg_natural_order[k]];

  /* The DC difference: its magnitude's bit count, then its bits. */
  temp = block[0] - last_dc_val;
  nbits = temp >> (CHAR_BIT * sizeof(int) - 1);
  temp += nbits;
  nbits ^= temp;
  nbits = nbits ? 32 - __builtin_clz((unsigned int)nbits) : 0;
  PUT_CODE(dctbl->ehufco[nbits], dctbl->ehufsi[nbits])

  /* Each nonzero AC coefficient after its run of zeros. */
  unsigned long long bitmap = nonzero_bitmap(zigzag);
  int last = 0;
  while (bitmap != 0) {
    const int k = __builtin_ctzll(bitmap);
    bitmap &= bitmap - 1;
    int run = k - last - 1;
    last = k;
    temp = zigzag[k];
    nbits = temp >> (CHAR_BIT * sizeof(int) - 1);
    temp += nbits;
    nbits ^= temp;
    nbits = 32 - __builtin_clz((unsigned int)nbits);
    for (; run >= 16; run -= 16) PUT_BITS(actbl->ehufco[0xf0], actbl->ehufsi[0xf0])
    const int symbol = run * 16 + nbits;
    PUT_CODE(actbl->ehufco[symbol], actbl->ehufsi[symbol])
  }
  /* The end of the block when it ends in zeros. */
  if (last < DCTSIZE2 - 1) PUT_BITS(actbl->ehufco[0], actbl->ehufsi[0])

  state->cur.put_buffer = put_buffer;
  state->cur.free_bits = free_bits;
  return buffer;
}
