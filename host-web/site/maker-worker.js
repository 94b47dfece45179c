// The sheet maker's worker: the filter's module runs here, so the page's main
// thread never waits for it. The dialog's modal loop waits here for the
// page's input (asynchronously: this worker's event loop keeps running). The
// filter's folder, /brelvo, is kept in the browser's storage (IndexedDB)
// between visits; its temporary JPEG never outlives a run.
"use strict";

const threaded = self.crossOriginIsolated === true;
const script = threaded ? "maker.js" : "maker-single.js";
importScripts(script, "sheet-files.js");

const FOLDER = "/brelvo";
const SETTINGS = FOLDER + "/brelvo.dat";
const TEMPORARY_JPEG = FOLDER + "/TEMP.jpg";
// brelvo's default scale: a phone reads the sheet off a screen.
const SHEET_SCALE = 4;

// The back end's line to the page (page_link.cpp): what it posts, and the
// queue of the page's input that its modal loop takes from.
const pageLink = {
  queue: [],
  waiting: null,
  post(message, transfer) { self.postMessage(message, transfer || []); },
  nextEvent() {
    if (this.queue.length > 0) return Promise.resolve(this.queue.shift());
    return new Promise((resolve) => { this.waiting = resolve; });
  },
  push(event) {
    if (this.waiting) {
      const resolve = this.waiting;
      this.waiting = null;
      resolve(event);
    } else {
      this.queue.push(event);
    }
  },
};

let module = null;
let running = false;

function syncFolder(fromStorage) {
  return new Promise((resolve, reject) => {
    module.FS.syncfs(fromStorage, (error) => (error ? reject(error) : resolve()));
  });
}

function removeTemporaryJpeg() {
  try { module.FS.unlink(TEMPORARY_JPEG); } catch (error) { /* none there */ }
}

async function start() {
  module = await maker_module({
    brelvoPage: pageLink,
    // The module's own complaints go to the page's console.
    printErr: (text) => self.postMessage({ type: "log", text }),
    locateFile: (path) => new URL(path, self.location.href).href,
    mainScriptUrlOrBlob: new URL(script, self.location.href).href,
  });
  module.FS.mkdir(FOLDER);
  module.FS.mount(module.IDBFS, {}, FOLDER);
  await syncFolder(true);
  // A run cut short (the page closed mid-run) must not leave its JPEG.
  removeTemporaryJpeg();
  await syncFolder(false);
  self.postMessage({ type: "ready", threads: threaded, cores: threaded ? navigator.hardwareConcurrency : 1 });
}

function callText(name, types, args) {
  return module.ccall(name, "string", types, args);
}

// The file's header, judged before anything is decoded (as brelvo does).
function judgeHeader(bytes) {
  const address = module._malloc(Math.max(bytes.length, 1));
  module.HEAPU8.set(bytes, address);
  const judged = JSON.parse(callText("brelvo_judge_picture", ["number", "number"], [address, bytes.length]));
  module._free(address);
  return judged;
}

// A picture's name in messages, as brelvo gives it.
function shown(name) { return "'" + name + "'"; }

// Channels over white, as brelvo blends a picture with alpha.
function overWhite(channel, alpha) {
  return Math.floor((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

// A picture decoded by the browser as the file has it, no colour
// management: its size, and its pixels as red, green, blue, alpha bytes on
// asking. A PNG goes through the image decoder, whose frame holds the file's
// own pixels and which is quicker than an image bitmap drawn on a canvas;
// other formats may decode to luma and chroma there, so they take the way
// of the canvas, whose colours are the decoder's own.
async function decodePicture(bytes, format) {
  if (format === "PNG" && typeof ImageDecoder === "function") {
    const decoder = new ImageDecoder({ data: bytes, type: "image/png", colorSpaceConversion: "none",
      premultiplyAlpha: "none" });
    try {
      const { image } = await decoder.decode();
      return {
        width: image.codedWidth, height: image.codedHeight,
        async rgba() {
          const pixels = new Uint8Array(image.allocationSize({ format: "RGBA" }));
          await image.copyTo(pixels, { format: "RGBA" });
          return pixels;
        },
        close() { image.close(); },
      };
    } finally {
      decoder.close();
    }
  }
  const bitmap = await createImageBitmap(new Blob([bytes]), {
    colorSpaceConversion: "none", premultiplyAlpha: "none", imageOrientation: "none",
  });
  return {
    width: bitmap.width, height: bitmap.height,
    async rgba() {
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d", { willReadFrequently: true, colorSpace: "srgb" });
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height, { colorSpace: "srgb" }).data;
    },
    close() { bitmap.close(); },
  };
}

// The decoded picture lent to the filter: blue, green, red rows, top row first.
async function lendPicture(bytes, format, name) {
  const picture = await decodePicture(bytes, format);
  try {
    const { width, height } = picture;
    const tooLarge = callText("brelvo_size_refusal", ["number", "number"], [width, height]);
    if (tooLarge !== "") return "cannot use picture " + shown(name) + ": " + tooLarge;
    const rgba = await picture.rgba();
    const address = module._brelvo_lend_picture(width, height);
    if (address === 0) return "cannot use picture " + shown(name) + ": there is no memory for it in this page";
    const bgr = module.HEAPU8.subarray(address, address + width * height * 3);
    for (let i = 0, o = 0; i < rgba.length; i += 4, o += 3) {
      const alpha = rgba[i + 3];
      if (alpha === 255) {
        bgr[o] = rgba[i + 2]; bgr[o + 1] = rgba[i + 1]; bgr[o + 2] = rgba[i];
      } else {
        bgr[o] = overWhite(rgba[i + 2], alpha); bgr[o + 1] = overWhite(rgba[i + 1], alpha);
        bgr[o + 2] = overWhite(rgba[i], alpha);
      }
    }
    return "";
  } finally {
    picture.close();
  }
}

// The picture file's bytes, read here at once: the page only passes the file on.
function fileBytes(file) {
  try {
    return new Uint8Array(new FileReaderSync().readAsArrayBuffer(file));
  } catch (error) {
    return null;
  }
}

async function pictureRefusal(bytes, name) {
  const judged = judgeHeader(bytes);
  if (judged.refusal) return judged.refusal + shown(name) + ": " + judged.reason;
  try {
    return await lendPicture(bytes, judged.format, name);
  } catch (error) {
    return "cannot read picture " + shown(name) + ": the browser could not decode it";
  }
}

function takeSheet() {
  const width = module._brelvo_sheet_width();
  const height = module._brelvo_sheet_height();
  const address = module._brelvo_sheet_white();
  return { width, height, white: module.HEAPU8.slice(address, address + width * height) };
}

// The filter folder's turn: runs of several pages of this site take turns, as
// runs with one filter folder do on Linux. The turn is asked for as the run
// starts and the folder read from storage as soon as it is granted, while the
// picture is decoded; ready says when, release ends the turn (at once if it
// has not come yet).
function folderTurn() {
  let release = null;
  let ended = false;
  const released = new Promise((resolve) => { release = () => { ended = true; resolve(); }; });
  const ready = new Promise((resolve, reject) => {
    navigator.locks.request("brelvo-filter-folder", async () => {
      if (ended) return;  // a refused picture's turn, come too late to matter
      try {
        await syncFolder(true);
        resolve();
      } catch (error) {
        reject(error);
      }
      await released;
    }).catch(reject);  // no lock to be had: the run fails, rather than waits for ever
  });
  ready.catch(() => {});  // a refused picture never waits for it
  return { ready, release };
}

// The sheet's outcome goes to the page as soon as the filter has ended, the
// picture to show with it; the run ends once the folder is back in storage
// and the Save link's PNG is made. Returns that PNG, or null.
async function run(message, turn) {
  const bytes = fileBytes(message.file);
  const refusal = bytes === null ? "cannot read picture " + shown(message.name) + ": the file could not be read"
    : await pictureRefusal(bytes, message.name);
  if (refusal !== "") {
    self.postMessage({ type: "outcome", outcome: "refused", message: refusal });
    return null;
  }
  await turn.ready;
  const sheets = await module.ccall("brelvo_run_filter", "number", ["number"], [message.shift ? 1 : 0],
    { async: true });
  removeTemporaryJpeg();
  const outcome = { type: "outcome", outcome: sheets === 1 ? "sheet" : "none",
    error: callText("brelvo_sheet_error", [], []) };
  const sheet = sheets === 1 ? takeSheet() : null;
  if (sheet) outcome.sheet = { width: sheet.width, height: sheet.height, picture: sheetBmp(sheet, 1) };
  self.postMessage(outcome);
  const stored = syncFolder(false);
  try {
    return sheet ? await sheetPng(sheet, SHEET_SCALE) : null;
  } finally {
    await stored;
  }
}

function readSettings() {
  try {
    return module.FS.readFile(SETTINGS);
  } catch (error) {
    return null;
  }
}

// A loaded settings file replaces brelvo.dat whole; the filter judges its
// fields when the next run loads it, as it does any file.
async function writeSettings(bytes) {
  const temporary = FOLDER + "/brelvo.tmp";
  module.FS.writeFile(temporary, new Uint8Array(bytes));
  module.FS.rename(temporary, SETTINGS);
  await syncFolder(false);
}

async function handle(message) {
  if (message.type === "input") {
    pageLink.push(message.event);
  } else if (message.type === "run" && !running) {
    running = true;
    const turn = folderTurn();
    let png = null;
    try {
      png = await run(message, turn);
    } catch (error) {
      self.postMessage({ type: "outcome", outcome: "failed", message: "the filter stopped: " + error });
    } finally {
      turn.release();
      running = false;
      self.postMessage({ type: "finished", png });
    }
  } else if (message.type === "settings-get") {
    const bytes = readSettings();
    self.postMessage({ type: "settings", bytes });
  } else if (message.type === "settings-put" && !running) {
    await writeSettings(message.bytes);
    self.postMessage({ type: "settings-loaded", length: message.bytes.byteLength });
  }
}

const started = start().catch((error) => self.postMessage({ type: "failed", message: String(error) }));
self.onmessage = (event) => { started.then(() => handle(event.data)); };
