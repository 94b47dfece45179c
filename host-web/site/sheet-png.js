// The sheet as a 1-bit PNG, every module scale x scale pixels, as brelvo
// writes it: grey scale, 1 for white, rows filtered with None, zlib from the
// browser's own compressor.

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
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 255] ^ (c >>> 8);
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

// Rows of the scaled sheet, each a filter byte and its packed bits.
function scaledRows(sheet, scale) {
  const width = sheet.width * scale;
  const rowBytes = 1 + Math.ceil(width / 8);
  const rows = new Uint8Array(rowBytes * sheet.height * scale);
  for (let y = 0; y < sheet.height; ++y) {
    const row = new Uint8Array(rowBytes);
    for (let x = 0; x < width; ++x) {
      if (sheet.white[y * sheet.width + Math.floor(x / scale)]) row[1 + (x >> 3)] |= 0x80 >> (x & 7);
    }
    for (let k = 0; k < scale; ++k) rows.set(row, (y * scale + k) * rowBytes);
  }
  return rows;
}

async function deflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

export async function sheetPng(sheet, scale) {
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, sheet.width * scale);
  view.setUint32(4, sheet.height * scale);
  header[8] = 1;  // bit depth
  header[9] = 0;  // grey scale
  const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
  const data = await deflate(scaledRows(sheet, scale));
  return new Blob([signature, chunk("IHDR", header), chunk("IDAT", data), chunk("IEND", new Uint8Array(0))],
    { type: "image/png" });
}
