// The sheet as files, every module scale x scale pixels, made in the maker's
// worker (a classic script: importScripts takes it):
//   sheetPng: the 1-bit PNG of the Save link, as brelvo writes it: grey scale,
//     1 for white, rows filtered with None, zlib from the browser's own
//     compressor (which takes a few tasks, so the page waits for it only to
//     offer the file);
//   sheetBmp: the same pixels as a 1-bit BMP, made at once and with nothing to
//     inflate, for the page to show the sheet while the PNG is being made.
"use strict";

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) c = CRC_TABLE[(c ^ bytes[i]) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  out.set(new TextEncoder().encode(type), 4);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

// Sheet row y's pixels, scaled across, packed 8 to a byte (first pixel in the
// high bit, 1 for white) into out at offset, which holds zeros.
function packRow(sheet, y, scale, out, offset) {
  const white = sheet.white;
  const first = y * sheet.width;
  const width = sheet.width * scale;
  for (let x = 0, module = first, step = 0; x < width; ++x) {
    if (white[module]) out[offset + (x >> 3)] |= 0x80 >> (x & 7);
    if (++step === scale) { step = 0; ++module; }
  }
}

// Rows of the scaled sheet with their copies below, each rowBytes long with
// `lead` bytes before its bits; top row first, or bottom first when upward.
function scaledRows(sheet, scale, rowBytes, lead, upward) {
  const height = sheet.height * scale;
  const rows = new Uint8Array(rowBytes * height);
  for (let y = 0; y < sheet.height; ++y) {
    const top = y * scale;
    const at = (upward ? height - 1 - top : top) * rowBytes;
    packRow(sheet, y, scale, rows, at + lead);
    const row = rows.subarray(at, at + rowBytes);
    for (let k = 1; k < scale; ++k) rows.set(row, (upward ? height - 1 - top - k : top + k) * rowBytes);
  }
  return rows;
}

// The bytes written whole into the compressor: fewer tasks than a blob's
// stream piped through it, the same zlib stream.
async function deflate(bytes) {
  const compressor = new CompressionStream("deflate");
  const writer = compressor.writable.getWriter();
  // A failure of either comes out of the readable side as well.
  writer.write(bytes).catch(() => {});
  writer.close().catch(() => {});
  return new Uint8Array(await new Response(compressor.readable).arrayBuffer());
}

async function sheetPng(sheet, scale) {
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, sheet.width * scale);
  view.setUint32(4, sheet.height * scale);
  header[8] = 1;  // bit depth
  header[9] = 0;  // grey scale
  const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
  const rowBytes = 1 + Math.ceil(sheet.width * scale / 8);  // a filter byte (None) and the bits
  const data = await deflate(scaledRows(sheet, scale, rowBytes, 1, false));
  return new Blob([signature, chunk("IHDR", header), chunk("IDAT", data), chunk("IEND", new Uint8Array(0))],
    { type: "image/png" });
}

function sheetBmp(sheet, scale) {
  const width = sheet.width * scale;
  const height = sheet.height * scale;
  const rowBytes = Math.ceil(width / 32) * 4;
  const bitsAt = 14 + 40 + 8;  // file header, info header, two palette entries
  const header = new Uint8Array(bitsAt);
  const view = new DataView(header.buffer);
  header[0] = 0x42;  // "BM"
  header[1] = 0x4d;
  view.setUint32(2, bitsAt + rowBytes * height, true);
  view.setUint32(10, bitsAt, true);
  view.setUint32(14, 40, true);
  view.setInt32(18, width, true);
  view.setInt32(22, height, true);  // rows bottom up
  view.setUint16(26, 1, true);  // planes
  view.setUint16(28, 1, true);  // bits a pixel
  view.setUint32(46, 2, true);  // colours in the palette
  view.setUint32(58, 0x00ffffff, true);  // index 1 white, index 0 black
  return new Blob([header, scaledRows(sheet, scale, rowBytes, 0, true)], { type: "image/bmp" });
}
