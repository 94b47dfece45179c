// What the dialog's captions give its controls, as the Linux face gives them:
// a value box is named by the text that a sighted user reads with it, a bar by
// the caption of the box that shows its value, and a text on a box's right is
// its unit; the captions of the buttons and the bars get a mnemonic each, the
// first letter that no control before them in reading order took.

const WS_TABSTOP = 0x00010000;
const BS_TYPEMASK = 0xf;
const BS_GROUPBOX = 7;
const SS_TYPEMASK = 0x1f;
const SS_OWNERDRAW = 0xd;

function isGroupBox(record) { return record.kind === "button" && (record.style & BS_TYPEMASK) === BS_GROUPBOX; }
function isStaticText(record) {
  return record.kind === "static" && (record.style & SS_TYPEMASK) !== SS_OWNERDRAW && record.text !== "";
}

function encloses(outer, inner) {
  return outer[0] <= inner[0] && outer[1] <= inner[1] && outer[2] >= inner[2] && outer[3] >= inner[3];
}
function rowsOverlap(a, b) { return a[1] < b[3] && b[1] < a[3]; }
function columnsOverlap(a, b) { return a[0] < b[2] && b[0] < a[2]; }
function area(rect) { return (rect[2] - rect[0]) * (rect[3] - rect[1]); }

// The innermost group box around rect, or null.
function frameOf(records, rect) {
  let inner = null;
  for (const frame of records) {
    if (isGroupBox(frame) && encloses(frame.rect, rect) && (inner === null || encloses(inner.rect, frame.rect))) {
      inner = frame;
    }
  }
  return inner;
}

// Whether nothing but frames lies in the rows from top to bottom over target's columns.
function bandEmpty(records, top, bottom, target) {
  return !records.some((other) => other !== target && !isGroupBox(other) && other.rect[1] < bottom &&
    other.rect[3] > top && columnsOverlap(other.rect, target.rect));
}

// A box's caption: the static text on its left in its row, else the nearest
// one above it with nothing between; in its frame.
function captionOfBox(records, box) {
  const frame = frameOf(records, box.rect);
  let left = null;
  let above = null;
  for (const text of records) {
    if (!isStaticText(text) || frameOf(records, text.rect) !== frame) continue;
    if (rowsOverlap(text.rect, box.rect) && text.rect[2] <= box.rect[0]) {
      if (left === null || text.rect[2] > left.rect[2]) left = text;
    } else if (columnsOverlap(text.rect, box.rect) && text.rect[3] <= box.rect[1]) {
      if (above === null || text.rect[3] > above.rect[3]) above = text;
    }
  }
  if (left !== null) return left;
  return above !== null && bandEmpty(records, above.rect[3], box.rect[1], box) ? above : null;
}

function gap(a, b) {
  return Math.max(0, a[0] - b[2], b[0] - a[2]) + Math.max(0, a[1] - b[3], b[1] - a[3]);
}

// The box that shows a bar's value: the nearest edit box in its frame.
function valueBoxOf(records, bar) {
  const frame = frameOf(records, bar.rect);
  let nearest = null;
  for (const box of records) {
    if (box.kind !== "edit" || frameOf(records, box.rect) !== frame) continue;
    if (nearest === null || gap(box.rect, bar.rect) < gap(nearest.rect, bar.rect)) nearest = box;
  }
  return nearest;
}

// Whether a bar runs along the preview pane's bottom or right edge.
export function pansThePreview(records, bar) {
  return records.some((pane) => pane.kind === "static" && (pane.style & SS_TYPEMASK) === SS_OWNERDRAW &&
    ((bar.rect[1] === pane.rect[3] && columnsOverlap(bar.rect, pane.rect)) ||
     (bar.rect[0] === pane.rect[2] && rowsOverlap(bar.rect, pane.rect))));
}

// The static text that captions a value box or a bar, or null.
export function captionOf(records, control) {
  if (control.kind === "edit") return captionOfBox(records, control);
  if (control.kind !== "scrollbar" || pansThePreview(records, control)) return null;
  const box = valueBoxOf(records, control);
  return box !== null ? captionOfBox(records, box) : null;
}

// A box without a caption says what it holds first ("MAX:...").
export function nameFromText(text) {
  const colon = text.indexOf(":");
  return colon > 0 ? text.slice(0, colon) : "";
}

// The unit of a box: the static text right of it in its row, in its frame.
export function unitOf(records, control) {
  const frame = frameOf(records, control.rect);
  let unit = null;
  for (const text of records) {
    if (!isStaticText(text) || !rowsOverlap(text.rect, control.rect) || text.rect[0] < control.rect[2] ||
        frameOf(records, text.rect) !== frame) continue;
    if (unit === null || text.rect[0] < unit.rect[0]) unit = text;
  }
  return unit;
}

// Where a control stands when the dialog is read: its outermost frame, then
// its innermost, then itself, each top to bottom and left to right.
function readingPlace(records, control) {
  let outer = null;
  let inner = null;
  for (const frame of records) {
    if (frame === control || !isGroupBox(frame) || !encloses(frame.rect, control.rect)) continue;
    if (outer === null || area(frame.rect) > area(outer)) outer = frame.rect;
    if (inner === null || area(frame.rect) < area(inner)) inner = frame.rect;
  }
  const block = outer !== null ? outer : control.rect;
  const part = inner !== null && inner !== outer ? inner : control.rect;
  return [block[0], block[1], part[1], part[0], control.rect[1], control.rect[0]];
}

function earlier(a, b) {
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return a[i] - b[i];
  return 0;
}

// The mnemonics: [{letter, control, caption, at}], where caption is the
// record whose text shows the letter at index at and control the one that
// Alt and the letter reach.
export function assignMnemonics(records) {
  const candidates = records.filter((record) => (record.style & WS_TABSTOP) || record.kind === "scrollbar")
    .map((record) => ({ record, place: readingPlace(records, record) }));
  candidates.sort((a, b) => earlier(a.place, b.place));  // stable: template order breaks ties
  const taken = new Set();
  const mnemonics = [];
  for (const { record } of candidates) {
    let caption = null;
    if (record.kind === "scrollbar") caption = captionOf(records, record);
    else if (record.kind === "button" && !isGroupBox(record)) caption = record;
    if (caption === null) continue;
    for (let at = 0; at < caption.text.length; ++at) {
      const letter = caption.text[at].toLowerCase();
      if (!/^[a-z]$/.test(letter) || taken.has(letter)) continue;
      taken.add(letter);
      mnemonics.push({ letter, control: record, caption, at });
      break;
    }
  }
  return mnemonics;
}

// The letter a key press with Alt means, whatever the layout makes of Alt.
export function mnemonicLetter(event) {
  if (!event.altKey || event.ctrlKey || event.metaKey) return null;
  if (/^[a-z]$/i.test(event.key)) return event.key.toLowerCase();
  return /^Key[A-Z]$/.test(event.code) ? event.code[3].toLowerCase() : null;
}
