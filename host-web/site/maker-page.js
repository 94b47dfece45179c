// The sheet maker page: a picture in, the filter's dialog shown as the page's
// own elements, the sheet out to save or print. The filter runs in a worker;
// this thread only shows and forwards.
import { keepSiteOffline } from "./site.js";
import { DialogView, Event } from "./dialog-view.js";

const IDOK = 1;
const IDCANCEL = 2;

const $ = (id) => document.getElementById(id);
const status = $("status");
const worker = new Worker("maker-worker.js");
let ready = false;
let running = false;
let view = null;
let spareView = null;
let run = null;  // { name, result, facts }
let shiftDown = false;
let sheetUrl = null;  // the picture shown, then the PNG saved

function say(text) { status.textContent = text; }

function send(event) { worker.postMessage({ type: "input", event }); }

// The part of the page outside the dialog waits while it is open.
function setRunning(on) {
  running = on;
  for (const id of ["picture-choice", "sheet-area"]) $(id).inert = on;
  $("picture-file").disabled = on;
  $("settings-file").disabled = on;
}

// "photo.jpg" gives "photo-sheet.png", as brelvo names a sheet.
function sheetName(pictureName) {
  const dot = pictureName.lastIndexOf(".");
  const stem = dot > 0 ? pictureName.slice(0, dot) : pictureName;
  return (stem || "picture") + "-sheet.png";
}

function startRun(file) {
  if (!ready || running || !file) return;
  setRunning(true);
  $("sheet-area").hidden = true;
  run = { name: file.name || "pasted picture", result: 0, facts: null, started: performance.now() };
  say("Reading " + run.name + "…");
  // Shift held as the run starts, or the switch for touch screens, asks for
  // the timing box.
  const shift = shiftDown || $("timing-switch").checked;
  worker.postMessage({ type: "run", name: run.name, file, shift });
}

function showDialog(description) {
  run.dialogShown = true;
  $("dialog-area").hidden = false;
  // The elements of the last run's dialog, when it had the same shape.
  view = spareView && spareView.reopen($("dialog-area"), description) ? spareView
    : new DialogView($("dialog-area"), description, send);
  spareView = null;
  say("Set the options and press OK (Enter), or Cancel (Esc).");
  view.focus(description.controls.length ? description.controls[0].handle : 0);
}

function closeDialog(result) {
  if (view) {
    run.facts = {
      blocks: view.valueLabelled("Divide"), version: view.valueLabelled("Ver."),
      level: view.listEntry(),
    };
    view.close();
    spareView = view;
    view = null;
  }
  run.result = result;
  $("dialog-area").hidden = true;
}

// The filter's message box as the page's own dialog.
function showMessageBox(message) {
  const box = document.createElement("dialog");
  box.className = "message-box";
  box.setAttribute("aria-label", message.caption);
  const text = document.createElement("p");
  text.textContent = message.text;
  text.style.whiteSpace = "pre-wrap";
  const buttons = document.createElement("form");
  buttons.method = "dialog";
  const kinds = { 0: [["OK", 1]], 1: [["OK", 1], ["Cancel", 2]], 3: [["Yes", 6], ["No", 7], ["Cancel", 2]],
    4: [["Yes", 6], ["No", 7]] }[message.style & 0xf] || [["OK", 1]];
  for (const [caption, answer] of kinds) {
    const button = document.createElement("button");
    button.textContent = caption;
    button.value = String(answer);
    buttons.append(button);
  }
  const heading = document.createElement("h2");
  heading.textContent = message.caption;
  box.append(heading, text, buttons);
  document.body.append(box);
  box.addEventListener("close", () => {
    const answer = Number(box.returnValue) || (kinds.length > 1 ? IDCANCEL : IDOK);
    box.remove();
    send({ type: Event.answer, a: answer });
  });
  box.showModal();
}

function showUrl(url) {
  if (sheetUrl) URL.revokeObjectURL(sheetUrl);
  sheetUrl = url;
  $("sheet-picture").src = url;
}

// The sheet as the worker drew it, at once; Save comes with its PNG.
function showSheet(sheet) {
  showUrl(URL.createObjectURL(sheet.picture));
  $("sheet-picture").style.aspectRatio = `${sheet.width} / ${sheet.height}`;
  const facts = run.facts || {};
  const symbols = Number(facts.blocks) || 0;
  $("sheet-caption").textContent = (symbols === 1 ? "1 symbol" : symbols + " symbols") +
    ", version " + facts.version + "-" + ((facts.level || "").match(/-(.)/) || ["", "?"])[1] +
    ". The reader page of this site reads it back.";
  $("sheet-save").hidden = true;
  $("sheet-area").hidden = false;
}

// The PNG is the file saved, and the picture shown from then on.
function offerSheet(png) {
  showUrl(URL.createObjectURL(png));
  const name = sheetName(run.name);
  $("sheet-save").href = sheetUrl;
  $("sheet-save").download = name;
  $("sheet-save").textContent = "Save " + name;
  $("sheet-save").hidden = false;
  say("The sheet of " + run.name + " is ready: save it or print it.");
}

// What became of a run, in brelvo's words.
// brelvo names the filter by its title in these.
function outcomeWords(message) {
  if (message.outcome === "refused" || message.outcome === "failed") return message.message;
  if (message.error) return "brelvo: " + message.error;
  if (!run.dialogShown) return "Brelvo: the filter ended before its dialog opened; no sheet was written";
  if (run.result !== IDOK) return "Brelvo: the dialog was cancelled; no sheet was written";
  return "Brelvo: the filter produced no sheet (at these options the picture needs more than 16 symbols, " +
    "or its JPEG could not be made); nothing was written";
}

worker.onerror = (event) => {
  say("The filter stopped: " + (event.message || "an error in its worker"));
  console.error("maker worker: " + event.message + " at " + event.filename + ":" + event.lineno);
};

worker.onmessage = (event) => onWorkerMessage(event.data);

function onWorkerMessage(message) {
  switch (message.type) {
    case "ready":
      ready = true;
      document.body.dataset.threads = message.threads ? "yes" : "no";
      say("Choose a picture.");
      break;
    case "failed":
      say("The filter could not start: " + message.message);
      console.error("maker worker: " + message.message);
      break;
    case "dialog": showDialog(message); break;
    case "changed":
      if (view) { view.show(message.window); view.focus(message.focus); }
      break;
    case "surface": if (view) view.drawSurface(message.handle, message.width, message.height, message.rgba); break;
    case "messageBox": showMessageBox(message); break;
    case "dialogEnded": closeDialog(message.result); break;
    case "outcome":
      run.outcome = message.outcome;
      if (message.outcome === "sheet") showSheet(message.sheet);
      else say(outcomeWords(message));
      // From the picture chosen to the sheet shown (or the words why not).
      document.body.dataset.runMilliseconds = (performance.now() - run.started).toFixed(1);
      break;
    case "finished":
      if (message.png && run.outcome === "sheet") offerSheet(message.png);
      // To the Save link offered, the settings kept: the run's end.
      document.body.dataset.endMilliseconds = (performance.now() - run.started).toFixed(1);
      document.body.dataset.outcome = run.outcome;
      setRunning(false);
      break;
    case "log": console.warn("maker worker: " + message.text); break;
    case "settings": saveSettings(message.bytes); break;
    case "settings-loaded": say("The settings file was loaded (" + message.length + " bytes); the next run uses it."); break;
    default: break;
  }
}

function saveSettings(bytes) {
  if (!bytes) {
    say("There is no settings file yet: it is written when a run ends with OK.");
    return;
  }
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = "brelvo.dat";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function pictureIn(items) {
  for (const item of items || []) {
    const file = item instanceof File ? item : item.kind === "file" ? item.getAsFile() : null;
    if (file && file.type.startsWith("image/")) return file;
  }
  return null;
}

addEventListener("keydown", (event) => {
  if (event.key === "Shift" && !shiftDown) { shiftDown = true; if (running) send({ type: Event.shift, a: 1 }); }
});
addEventListener("keyup", (event) => {
  if (event.key === "Shift") { shiftDown = false; if (running) send({ type: Event.shift, a: 0 }); }
});
$("picture-file").addEventListener("change", (event) => {
  startRun(event.target.files[0]);
  event.target.value = "";
});
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("drop", (event) => {
  event.preventDefault();
  startRun(pictureIn(event.dataTransfer.files));
});
document.addEventListener("paste", (event) => startRun(pictureIn(event.clipboardData.items)));
$("settings-download").addEventListener("click", () => worker.postMessage({ type: "settings-get" }));
$("settings-file").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (!file || running) return;
  const bytes = await file.arrayBuffer();
  worker.postMessage({ type: "settings-put", bytes }, [bytes]);
});
$("sheet-print").addEventListener("click", () => print());

keepSiteOffline();
