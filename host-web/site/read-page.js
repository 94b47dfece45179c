// The reader page: the camera's live view, each frame handed to the worker
// when it is free (so the view never waits for the reading), the symbols it
// read outlined on the view, the strip of every sheet's positions, and each
// sheet's picture with Save and Share once its sequence is whole and checked.
import { keepSiteOffline } from "./site.js";
import { texts, translatePage } from "./read-texts.js";

const $ = (id) => document.getElementById(id);
const page = {
  worker: null,
  busy: false,        // a frame is with the worker
  stream: null,
  frameCanvas: null,  // the frame as the worker gets it
  sheets: [],         // the sequences as the worker last gave them
  shown: new Set(),   // sequences whose picture is on the page
  frames: 0,          // frames read, for whoever watches the page (the tests, the bench)
  firstFrameAt: null, // when the first frame went to the worker, and the first picture came back
  wholeAt: null,
  lastOutlines: [],
  outlinedFrames: 0,  // frames whose symbols were outlined
  restarting: false,  // answers of frames read before "Start again" are let go
};
window.brelvoReader = page;

function setStatus(text) {
  $("strip-status").textContent = text;
}

function showCameraMessage(text) {
  const message = $("camera-message");
  message.textContent = text;
  message.hidden = false;
}

// The positions of a list, 1-based, as the strip names them.
function positionList(positions) {
  return positions.map((p) => String(p + 1)).join(", ");
}

function sheetSummary(sheet) {
  let text = texts.symbolsOf(sheet.found.length, sheet.total);
  if (sheet.missing.length > 0) text += "; " + texts.missingList(positionList(sheet.missing));
  else if (sheet.whole) text += "; " + texts.whole;
  return text;
}

// The failed check as the reader names it, in the page's words where it has them.
function failedCheck(sheet) {
  const failed = ["positions", "parity", "record", "jpeg"].find((name) => sheet.checks[name] === "failed");
  const name = failed && texts.checkNames && texts.checkNames[failed];
  return name ? `${name} (${sheet.problem})` : sheet.problem;
}

// One line and one row of boxes per sheet in view: every position, read or missing.
function drawStrip() {
  const holder = $("strip-sheets");
  holder.replaceChildren();
  page.sheets.forEach((sheet, index) => {
    const block = document.createElement("div");
    block.className = "sheet";
    block.dataset.total = sheet.total;
    block.dataset.parity = sheet.parity;
    const summary = document.createElement("p");
    summary.className = "summary";
    summary.textContent = (page.sheets.length > 1 ? `${texts.sheet} ${index + 1}: ` : "") + sheetSummary(sheet);
    block.append(summary);
    const row = document.createElement("ol");
    row.setAttribute("aria-label", summary.textContent);
    for (let p = 0; p < sheet.total; ++p) {
      const box = document.createElement("li");
      const read = sheet.found.includes(p);
      box.className = read ? "read" : "missing";
      box.textContent = String(p + 1);
      box.setAttribute("aria-label", texts.position(p + 1) + ": " + (read ? texts.read : texts.notRead));
      row.append(box);
    }
    block.append(row);
    if (sheet.problem && sheet.missing.length === 0 && !sheet.whole) {
      const problem = document.createElement("p");
      problem.className = "problem";
      problem.textContent = texts.checkFailed + failedCheck(sheet);
      block.append(problem);
    }
    holder.append(block);
  });
  // With sheets in view the status says what their lines show: assistive
  // technology hears it, the eye reads the lines.
  $("strip-status").classList.toggle("visually-hidden", page.sheets.length > 0);
  if (page.sheets.length === 0) setStatus(page.stream ? texts.pointCamera : $("strip-status").textContent);
  else setStatus(page.sheets.map((s, i) => (page.sheets.length > 1 ? `${texts.sheet} ${i + 1}: ` : "") + sheetSummary(s)).join(" · "));
}

// The symbols the last frame showed, outlined over the live view.
function drawOutlines(answer) {
  const canvas = $("outlines");
  if (canvas.width !== answer.width || canvas.height !== answer.height) {
    canvas.width = answer.width;
    canvas.height = answer.height;
  }
  const context = canvas.getContext("2d");
  context.clearRect(0, 0, canvas.width, canvas.height);
  context.lineWidth = Math.max(3, canvas.width / 300);
  context.strokeStyle = "#00e676";
  context.fillStyle = "#00e676";
  context.font = `${Math.max(16, canvas.width / 40)}px sans-serif`;
  page.lastOutlines = answer.seen;
  if (answer.seen.length > 0) page.outlinedFrames += 1;
  for (const symbol of answer.seen) {
    const c = symbol.corners;
    context.beginPath();
    context.moveTo(c[0], c[1]);
    for (let i = 2; i < 8; i += 2) context.lineTo(c[i], c[i + 1]);
    context.closePath();
    context.stroke();
    context.fillText(String(symbol.position + 1), (c[0] + c[4]) / 2, (c[1] + c[5]) / 2);
  }
}

function twoDigits(n) {
  return String(n).padStart(2, "0");
}

// brelvo-YYYYMMDD-HHMMSS.jpg, local time, with a number after it when that name is taken on the page.
function saveName() {
  const t = new Date();
  const base = `brelvo-${t.getFullYear()}${twoDigits(t.getMonth() + 1)}${twoDigits(t.getDate())}-` +
    `${twoDigits(t.getHours())}${twoDigits(t.getMinutes())}${twoDigits(t.getSeconds())}`;
  let name = base + ".jpg";
  for (let k = 2; document.querySelector(`a[download="${name}"]`); ++k) name = `${base}-${k}.jpg`;
  return name;
}

// A whole sheet's picture, its facts, a Save link of its exact bytes, and Share where the browser has it.
function showPicture(sheet, bytes) {
  const key = sheet.total + ":" + sheet.parity;
  if (page.shown.has(key)) return;
  page.shown.add(key);
  if (page.wholeAt === null) page.wholeAt = performance.now();
  const name = saveName();
  const file = new File([bytes], name, { type: "image/jpeg" });
  const url = URL.createObjectURL(file);
  const figure = document.createElement("figure");
  figure.className = "result";
  figure.dataset.total = sheet.total;
  figure.dataset.parity = sheet.parity;
  const picture = document.createElement("img");
  picture.alt = texts.pictureAlt;
  picture.src = url;
  const caption = document.createElement("figcaption");
  picture.addEventListener("load", () => {
    caption.textContent = texts.facts(picture.naturalWidth, picture.naturalHeight, bytes.length, sheet.total, sheet.version, sheet.level);
  });
  const actions = document.createElement("p");
  actions.className = "actions";
  const save = document.createElement("a");
  save.className = "button save";
  save.href = url;
  save.download = name;
  save.textContent = texts.save;
  actions.append(save);
  if (navigator.canShare && navigator.canShare({ files: [file] })) {
    const share = document.createElement("button");
    share.type = "button";
    share.className = "share";
    share.textContent = texts.share;
    share.addEventListener("click", () => navigator.share({ files: [file] }).catch(() => {}));
    actions.append(share);
  }
  figure.append(picture, caption, actions);
  $("results").append(figure);
  $("results").hidden = false;
}

function takeAnswer(answer) {
  page.frames += 1;
  page.sheets = answer.sequences;
  if (answer.source !== "photo") drawOutlines(answer);
  drawStrip();
  for (const jpeg of answer.jpegs) showPicture(answer.sequences[jpeg.index], jpeg.bytes);
}

// The newest frame of the live view to the worker, whenever it is free.
function pumpFrames() {
  const video = $("live");
  if (!page.busy && page.stream && video.readyState >= 2 && video.videoWidth > 0) {
    const width = video.videoWidth, height = video.videoHeight;
    if (!page.frameCanvas) page.frameCanvas = document.createElement("canvas");
    const canvas = page.frameCanvas;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const context = canvas.getContext("2d", { willReadFrequently: true });
    context.drawImage(video, 0, 0, width, height);
    const pixels = context.getImageData(0, 0, width, height).data;
    page.busy = true;
    if (page.firstFrameAt === null) page.firstFrameAt = performance.now();
    page.worker.postMessage({ kind: "frame", width, height, pixels: pixels.buffer }, [pixels.buffer]);
  }
  if (video.requestVideoFrameCallback) video.requestVideoFrameCallback(pumpFrames);
  else requestAnimationFrame(pumpFrames);
}

async function startCamera() {
  if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
    showCameraMessage(texts.noCamera);
    return;
  }
  try {
    page.stream = await navigator.mediaDevices.getUserMedia({
      audio: false,
      video: { facingMode: "environment", width: { ideal: 1920, max: 1920 }, height: { ideal: 1080, max: 1080 } },
    });
  } catch (error) {
    page.stream = null;
    showCameraMessage(texts.cameraRefused);
    $("choose-photos").focus();
    return;
  }
  const video = $("live");
  video.srcObject = page.stream;
  $("view").hidden = false;
  await video.play().catch(() => {});
  setStatus(texts.pointCamera);
  pumpFrames();
}

// Photos are read one after another in the worker, joined like frames.
function readPhotos(files) {
  if (!page.worker || files.length === 0) return;
  setStatus(texts.readingPhotos);
  for (const file of files) page.worker.postMessage({ kind: "photo", file });
}

function startAgain() {
  if (!page.worker) return;
  page.restarting = true;
  page.worker.postMessage({ kind: "restart" });
  page.sheets = [];
  page.shown.clear();
  for (const figure of document.querySelectorAll("#results figure")) figure.remove();
  $("results").hidden = true;
  drawStrip();
}

function startWorker() {
  if (!window.Worker) {
    setStatus(texts.noWorkers);
    return;
  }
  page.worker = new Worker("read-worker.js");
  page.worker.onmessage = (event) => {
    const message = event.data;
    if (message.kind === "ready") {
      page.ready = true;
      setStatus(texts.pointCamera);
      startCamera();
    } else if (message.kind === "answer") {
      if (message.source === "frame") page.busy = false;
      if (page.restarting) return;
      message.answer.source = message.source;
      takeAnswer(message.answer);
    } else if (message.kind === "restarted") {
      page.restarting = false;
    } else if (message.kind === "photo-failed") {
      setStatus(texts.photoUnreadable + message.name);
    } else if (message.kind === "failed") {
      setStatus(texts.readerFailed + message.error);
    }
  };
  page.worker.onerror = (event) => setStatus(texts.readerFailed + event.message);
}

translatePage();
const coarse = window.matchMedia && window.matchMedia("(pointer: coarse)").matches;
$("take-photo").hidden = !coarse;
$("choose-photos").addEventListener("click", () => $("photo-files").click());
$("take-photo").addEventListener("click", () => $("photo-camera").click());
for (const input of [$("photo-files"), $("photo-camera")]) {
  input.addEventListener("change", () => {
    readPhotos([...input.files]);
    input.value = "";
  });
}
$("start-again").addEventListener("click", startAgain);
keepSiteOffline();
startWorker();
