// The reader page's worker: every frame or photo is read here, off the page's
// thread, by the reader's wasm module (reader-single.js; the reading is one
// thread, so the page takes that build whether or not it is isolated). It
// answers each with what the module saw, and the JPEG of a sequence the first
// time it is whole.
importScripts("reader-single.js");

let reader = null;
const sent = new Set();  // sequences whose JPEG went to the page already

// The frame's RGBA read and joined; the answer as the module gives it.
function readPixels(pixels, width, height) {
  const refused = { added: 0, seen: [], sequences: [], jpegs: [], refused: true };
  const buffer = reader._reader_frame_buffer(width, height);
  if (buffer === 0 || pixels.length !== width * height * 4) return refused;
  reader.HEAPU8.set(pixels, buffer);
  const answer = JSON.parse(reader.UTF8ToString(reader._reader_read_frame(width, height)));
  if (!Array.isArray(answer.sequences)) return refused;
  answer.jpegs = [];
  answer.sequences.forEach((sequence, index) => {
    const key = sequence.total + ":" + sequence.parity;
    if (!sequence.whole || sent.has(key)) return;
    const start = reader._reader_jpeg(index);
    const length = reader._reader_jpeg_length(index);
    if (start === 0 || length === 0) return;
    sent.add(key);
    answer.jpegs.push({ index, bytes: reader.HEAPU8.slice(start, start + length) });
  });
  return answer;
}

// Photos of a phone are large; past this side they are read smaller.
const MAX_PHOTO_SIDE = 4096;

async function readPhoto(file) {
  const bitmap = await createImageBitmap(file);
  const scale = Math.min(1, MAX_PHOTO_SIDE / Math.max(bitmap.width, bitmap.height));
  const width = Math.max(1, Math.round(bitmap.width * scale));
  const height = Math.max(1, Math.round(bitmap.height * scale));
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext("2d", { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0, width, height);
  bitmap.close();
  return { answer: readPixels(context.getImageData(0, 0, width, height).data, width, height), width, height };
}

self.onmessage = async (event) => {
  const message = event.data;
  if (message.kind === "frame") {
    const started = performance.now();
    const answer = readPixels(new Uint8Array(message.pixels), message.width, message.height);
    answer.milliseconds = performance.now() - started;
    answer.width = message.width;
    answer.height = message.height;
    self.postMessage({ kind: "answer", source: "frame", answer }, answer.jpegs.map((j) => j.bytes.buffer));
  } else if (message.kind === "photo") {
    try {
      const { answer, width, height } = await readPhoto(message.file);
      answer.width = width;
      answer.height = height;
      self.postMessage({ kind: "answer", source: "photo", name: message.file.name, answer }, answer.jpegs.map((j) => j.bytes.buffer));
    } catch (error) {
      self.postMessage({ kind: "photo-failed", name: message.file.name, error: String(error && error.message || error) });
    }
  } else if (message.kind === "restart") {
    reader._reader_restart();
    sent.clear();
    self.postMessage({ kind: "restarted" });
  }
};

reader_module().then((module) => {
  reader = module;
  self.postMessage({ kind: "ready" });
}, (error) => self.postMessage({ kind: "failed", error: String(error && error.message || error) }));
