// The filter's dialog as the page's own elements, placed as its template
// places them (the window manager's pixels) and scaled to the page. The view
// shows the state the worker posts and sends the user's input back; a control
// changes only when the dialog changes it, as on the original system.
import { assignMnemonics, captionOf, mnemonicLetter, nameFromText, pansThePreview, unitOf } from "./dialog-captions.js";

// The window manager's style bits that the view reads.
const WS_VISIBLE = 0x10000000;
const WS_DISABLED = 0x08000000;
const WS_TABSTOP = 0x00010000;
const WS_GROUP = 0x00020000;
const BS_TYPEMASK = 0xf;
const BS_DEFPUSHBUTTON = 1;
const BS_CHECKBOXES = [2, 3, 5, 6];
const BS_RADIOS = [4, 9];
const BS_GROUPBOX = 7;
const SS_TYPEMASK = 0x1f;
const SS_OWNERDRAW = 0xd;
const SBS_VERT = 1;
const SB_THUMBPOSITION = 4;
const SB_THUMBTRACK = 5;
const SB_ENDSCROLL = 8;

// Input event types of page_link.h.
export const Event = {
  scroll: 1, click: 2, listPick: 3, key: 4, focus: 5, pointerMove: 6, pointerButton: 7, wheel: 8, close: 9,
  answer: 10, shift: 11,
};

function buttonType(record) { return record.style & BS_TYPEMASK; }
function isGroupBox(record) { return record.kind === "button" && buttonType(record) === BS_GROUPBOX; }
function isLabel(record) {
  return record.kind === "static" && (record.style & SS_TYPEMASK) !== SS_OWNERDRAW && record.text !== "";
}
function isPreview(record) { return record.kind === "static" && (record.style & SS_TYPEMASK) === SS_OWNERDRAW; }

// The list is named by the label on its left on the same line, else by its
// group box; value boxes and bars by their captions (dialog-captions.js).
function labelFor(record, records) {
  const [left, top, , bottom] = record.rect;
  let best = null;
  let bestDistance = Infinity;
  for (const other of records) {
    if (!isLabel(other)) continue;
    const [l, t, r, b] = other.rect;
    const beside = r <= left + 2 && t < bottom && b > top && left - r < 200;
    if (!beside) continue;
    if (records.some((between) => between !== record && between !== other && !isGroupBox(between) &&
        between.rect[0] >= r && between.rect[2] <= left && between.rect[1] < bottom && between.rect[3] > top)) continue;
    if (left - r < bestDistance) { best = other; bestDistance = left - r; }
  }
  return best;
}

// The bars that pan the preview are named for what they do.
function panName(record, records) {
  const preview = records.find(isPreview);
  if (!preview) return "";
  if (!pansThePreview(records, record)) return "";
  return record.style & SBS_VERT ? "Pan the preview up and down" : "Pan the preview across";
}

// Else the group box around it names it.
function groupName(record, records) {
  const [l, t, r, b] = record.rect;
  const group = records.find((other) => isGroupBox(other) && other.rect[0] <= l && other.rect[1] <= t &&
    other.rect[2] >= r && other.rect[3] >= b);
  return group ? group.text : "";
}

// What a control's elements are made from: a dialog of the same shape is
// shown again in the same elements. Whether it is shown or enabled, its value,
// its check and its list are what show() sets.
function shapeOf(record) {
  return [record.kind, record.id, record.style & ~(WS_VISIBLE | WS_DISABLED), record.exStyle, record.rect,
    record.kind === "edit" ? "" : record.text];
}

function dialogShape(description) {
  return JSON.stringify([description.dialog.text, description.width, description.height,
    description.controls.map(shapeOf)]);
}

export class DialogView {
  constructor(container, description, send) {
    this.sendToDialog = send;
    this.records = new Map();
    this.elements = new Map();
    this.applying = false;
    // The dialog's window handles, new each time it opens, and the handles
    // the elements were made with.
    this.fromDialog = null;
    this.toDialog = null;
    this.shape = dialogShape(description);
    this.build(container, description);
  }

  ours(handle) { return this.fromDialog ? this.fromDialog.get(handle) || 0 : handle; }

  send(event) {
    const handle = event.handle && this.toDialog ? this.toDialog.get(event.handle) || 0 : event.handle;
    this.sendToDialog(event.handle === undefined ? event : { ...event, handle });
  }

  // Shows the dialog again in these elements when it has the same shape as
  // the one they were made for, which saves building and laying them out
  // anew at every run. Returns whether it did.
  reopen(container, description) {
    if (dialogShape(description) !== this.shape) return false;
    const made = [...this.elements.keys()];
    const handles = description.controls.map((record) => record.handle);
    const madeWith = this.madeWith;
    this.fromDialog = new Map(handles.map((handle, i) => [handle, madeWith[i]]));
    this.toDialog = new Map(handles.map((handle, i) => [madeWith[i], handle]));
    this.dragging = null;
    for (const handle of made) {
      const element = this.elements.get(handle);
      if (element.tagName === "CANVAS") element.width = element.width;  // no earlier picture's preview
    }
    container.replaceChildren(this.frame);
    for (const record of description.controls) this.show(record);
    this.fit();
    this.resizeWatch.observe(container);
    return true;
  }

  build(container, description) {
    const frame = document.createElement("div");
    frame.className = "dialog-frame";
    frame.setAttribute("role", "dialog");
    frame.setAttribute("aria-modal", "true");
    const title = document.createElement("h2");
    title.className = "dialog-title";
    title.id = "dialog-title";
    title.textContent = description.dialog.text;
    frame.setAttribute("aria-labelledby", title.id);
    const client = document.createElement("div");
    client.className = "dialog-client";
    client.style.width = description.width + "px";
    client.style.height = description.height + "px";
    const scaler = document.createElement("div");
    scaler.className = "dialog-scaler";
    scaler.append(client);
    frame.append(title, scaler);
    container.replaceChildren(frame);
    this.frame = frame;
    this.client = client;
    this.scaler = scaler;
    this.size = [description.width, description.height];

    const records = description.controls;
    this.madeWith = records.map((record) => record.handle);
    // letter: the control's handle; a caption's handle: where its letter is.
    this.mnemonics = new Map();
    this.marks = new Map();
    for (const { letter, control, caption, at } of assignMnemonics(records)) {
      this.mnemonics.set(letter, control.handle);
      this.marks.set(caption.handle, at);
    }
    let radioGroup = 0;
    let order = 0;
    for (const record of records) {
      if (record.kind === "button" && BS_RADIOS.includes(buttonType(record)) && (record.style & WS_GROUP)) ++radioGroup;
      const element = this.make(record, records, radioGroup);
      if (!element) continue;
      element.dataset.handle = record.handle;
      element.id = "control-" + record.handle;
      this.place(element, record);
      client.append(element);
      this.records.set(record.handle, record);
      this.elements.set(record.handle, element);
      const focusable = this.focusTarget(element);
      if (focusable && focusable !== element.parentNode) {
        focusable.tabIndex = (record.style & WS_TABSTOP) ? ++order : -1;
      }
      for (const [letter, handle] of this.mnemonics) {
        if (handle === record.handle && focusable) focusable.setAttribute("aria-keyshortcuts", "Alt+" + letter.toUpperCase());
      }
      this.show(record);
    }
    this.listen(frame);
    this.fit();
    this.resizeWatch = new ResizeObserver(() => this.fit());
    this.resizeWatch.observe(container);
  }

  // Scaled to the width the page gives it, never beyond twice its size.
  fit() {
    const available = this.frame.clientWidth;
    const scale = Math.min(2, Math.max(0.2, available / this.size[0]));
    this.scale = scale;
    this.client.style.transform = `scale(${scale})`;
    this.scaler.style.width = this.size[0] * scale + "px";
    this.scaler.style.height = this.size[1] * scale + "px";
  }

  place(element, record) {
    const [l, t, r, b] = record.rect;
    element.style.left = l + "px";
    element.style.top = t + "px";
    element.style.width = r - l + "px";
    element.style.height = (record.kind === "combobox" ? Math.min(b - t, 21) : b - t) + "px";
  }

  make(record, records, radioGroup) {
    const named = (element) => {
      const label = record.kind === "combobox" ? labelFor(record, records) : captionOf(records, record);
      const name = label ? label.text : record.kind === "edit" ? "" : panName(record, records) || groupName(record, records);
      if (name) element.setAttribute("aria-label", name);
      else if (record.kind === "edit") element.dataset.namedByText = "";
      const unit = record.kind === "edit" ? unitOf(records, record) : null;
      if (unit) element.setAttribute("aria-describedby", "control-" + unit.handle);
      return element;
    };
    switch (record.kind) {
      case "button": return this.makeButton(record, radioGroup);
      case "edit": {
        const input = document.createElement("input");
        input.type = "text";
        input.readOnly = true;
        input.className = "control edit";
        if (record.exStyle & 0x1000 || record.style & 0x2) input.classList.add("right");
        return named(input);
      }
      case "static": {
        if (isPreview(record)) {
          const canvas = document.createElement("canvas");
          canvas.className = "control preview";
          canvas.setAttribute("role", "img");
          canvas.setAttribute("aria-label", "Preview: drag to pan, right click to preview again, middle button for 1x or 2x");
          canvas.width = record.rect[2] - record.rect[0];
          canvas.height = record.rect[3] - record.rect[1];
          return canvas;
        }
        const span = document.createElement("span");
        span.className = "control label";
        return span;
      }
      case "scrollbar": {
        const range = document.createElement("input");
        range.type = "range";
        range.step = 1;
        range.className = "control bar";
        if (record.style & SBS_VERT) {
          range.classList.add("vertical");
          range.setAttribute("aria-orientation", "vertical");
        }
        return named(range);
      }
      case "combobox": {
        const select = document.createElement("select");
        select.className = "control list";
        return named(select);
      }
      default: return null;
    }
  }

  makeButton(record, radioGroup) {
    const type = buttonType(record);
    if (type === BS_GROUPBOX) {
      const fieldset = document.createElement("fieldset");
      fieldset.className = "control group";
      fieldset.append(document.createElement("legend"));
      return fieldset;
    }
    if (BS_CHECKBOXES.includes(type) || BS_RADIOS.includes(type)) {
      const label = document.createElement("label");
      label.className = "control choice";
      const input = document.createElement("input");
      input.type = BS_RADIOS.includes(type) ? "radio" : "checkbox";
      if (input.type === "radio") input.name = "radio-group-" + radioGroup;
      label.append(input, document.createElement("span"));
      return label;
    }
    const button = document.createElement("button");
    button.type = "button";
    button.className = "control push";
    if (type === BS_DEFPUSHBUTTON) button.classList.add("default");
    return button;
  }

  // The element that takes the focus and the input.
  focusTarget(element) {
    if (element.tagName === "LABEL") return element.querySelector("input");
    if (element.tagName === "FIELDSET" || element.tagName === "SPAN") return null;
    return element;
  }

  show(shown) {
    const record = { ...shown, handle: this.ours(shown.handle) };
    const element = this.elements.get(record.handle);
    if (!element) return;
    this.records.set(record.handle, record);
    this.applying = true;
    element.hidden = !(record.style & WS_VISIBLE);
    const target = this.focusTarget(element);
    if (target) target.disabled = (record.style & WS_DISABLED) !== 0;
    switch (element.tagName) {
      case "BUTTON": this.caption(element, record); break;
      case "FIELDSET": element.querySelector("legend").textContent = record.text; break;
      case "SPAN": this.caption(element, record); break;
      case "LABEL":
        this.caption(element.querySelector("span"), record);
        element.querySelector("input").checked = record.check === 1;
        element.querySelector("input").indeterminate = record.check === 2;
        break;
      case "INPUT":
        if (element.type === "range") {
          const [minimum, maximum, position, page] = record.scroll;
          element.min = minimum;
          element.max = page > 0 ? maximum - page + 1 : maximum;
          if (!this.dragging || this.dragging !== element) element.value = position;
        } else {
          element.value = record.text;
          if ("namedByText" in element.dataset) element.setAttribute("aria-label", nameFromText(record.text));
        }
        break;
      case "SELECT": this.showList(element, record); break;
      default: break;
    }
    this.applying = false;
  }

  // A caption's text, its mnemonic's letter underlined.
  caption(node, record) {
    if (node.dataset.caption === record.text) return;  // as it is: no text to lay out anew
    node.dataset.caption = record.text;
    const at = this.marks.get(record.handle);
    if (at === undefined || at >= record.text.length) {
      node.textContent = record.text;
      return;
    }
    const letter = document.createElement("u");
    letter.className = "mnemonic";
    letter.textContent = record.text[at];
    node.replaceChildren(record.text.slice(0, at), letter, record.text.slice(at + 1));
  }

  showList(select, record) {
    const texts = Array.from(select.options, (o) => o.text);
    if (texts.join("\n") !== record.items.join("\n")) {
      select.replaceChildren(...record.items.map((item) => new Option(item)));
    }
    select.selectedIndex = record.selection;
  }

  focus(handle) {
    const element = this.elements.get(this.ours(handle));
    const target = element && this.focusTarget(element);
    if (target && document.activeElement !== target) {
      this.applying = true;
      target.focus({ preventScroll: true });
      this.applying = false;
    }
  }

  drawSurface(handle, width, height, rgba) {
    const canvas = this.elements.get(this.ours(handle));
    if (!canvas || canvas.tagName !== "CANVAS") return;
    canvas.width = width;
    canvas.height = height;
    canvas.getContext("2d").putImageData(new ImageData(rgba, width, height), 0, 0);
  }

  handleOf(element) {
    const control = element.closest("[data-handle]");
    return control ? Number(control.dataset.handle) : 0;
  }

  listen(frame) {
    frame.addEventListener("click", (event) => {
      const handle = this.handleOf(event.target);
      const record = this.records.get(handle);
      if (!record || record.kind !== "button" || isGroupBox(record)) return;
      if (event.target.tagName === "SPAN") return;  // the label's click reaches its input
      event.preventDefault();
      this.send({ type: Event.click, handle });
    });
    frame.addEventListener("input", (event) => {
      if (event.target.type !== "range" || this.applying) return;
      this.dragging = event.target;
      this.send({ type: Event.scroll, handle: this.handleOf(event.target), a: SB_THUMBTRACK, b: Number(event.target.value) });
    });
    frame.addEventListener("change", (event) => {
      if (this.applying) return;
      const handle = this.handleOf(event.target);
      if (event.target.type === "range") {
        this.dragging = null;
        const thumb = Number(event.target.value);
        this.send({ type: Event.scroll, handle, a: SB_THUMBPOSITION, b: thumb });
        this.send({ type: Event.scroll, handle, a: SB_ENDSCROLL, b: thumb });
      } else if (event.target.tagName === "SELECT") {
        this.send({ type: Event.listPick, handle, a: event.target.selectedIndex });
      }
    });
    frame.addEventListener("focusin", (event) => {
      if (!this.applying) this.send({ type: Event.focus, handle: this.handleOf(event.target) });
    });
    frame.addEventListener("keydown", (event) => this.onKey(event));
    this.listenPreview();
  }

  onKey(event) {
    const letter = mnemonicLetter(event);
    if (letter !== null && this.mnemonics.has(letter)) {
      event.preventDefault();
      this.reach(this.mnemonics.get(letter));
    } else if (event.key === "Enter" && event.target.tagName !== "SELECT") {
      event.preventDefault();
      this.send({ type: Event.key, a: 0 });
    } else if (event.key === "Escape") {
      event.preventDefault();
      this.send({ type: Event.key, a: 1 });
    }
  }

  // Alt and a mnemonic's letter: its control takes the focus, a button is clicked.
  reach(handle) {
    const record = this.records.get(handle);
    const target = this.focusTarget(this.elements.get(handle));
    if (!record || !target || target.disabled || !(record.style & WS_VISIBLE)) return;
    target.focus({ preventScroll: true });
    if (record.kind === "button") this.send({ type: Event.click, handle });
  }

  // The preview takes the pointer: a drag pans, the right button previews
  // again, the middle one switches 1x and 2x, the wheel scrolls; a touch is
  // the left button.
  listenPreview() {
    for (const [handle, element] of this.elements) {
      if (element.tagName !== "CANVAS") continue;
      const at = (event) => {
        const box = element.getBoundingClientRect();
        const x = Math.floor((event.clientX - box.left) * element.width / box.width);
        const y = Math.floor((event.clientY - box.top) * element.height / box.height);
        return { type: Event.pointerMove, handle, a: x, b: y };
      };
      element.addEventListener("pointerdown", (event) => {
        event.preventDefault();
        element.setPointerCapture(event.pointerId);
        this.send(at(event));
        this.send({ type: Event.pointerButton, a: event.button === 2 ? 1 : event.button === 1 ? 2 : 0, b: 1 });
      });
      element.addEventListener("pointermove", (event) => this.send(at(event)));
      element.addEventListener("pointerup", (event) => {
        this.send(at(event));
        this.send({ type: Event.pointerButton, a: event.button === 2 ? 1 : event.button === 1 ? 2 : 0, b: 0 });
      });
      element.addEventListener("contextmenu", (event) => event.preventDefault());
      element.addEventListener("wheel", (event) => {
        event.preventDefault();
        this.send(at(event));
        this.send({ type: Event.wheel, a: event.deltaY < 0 ? 120 : -120, b: event.shiftKey ? 1 : 0 });
      }, { passive: false });
    }
  }

  // The entry the dialog's list shows.
  listEntry() {
    const list = Array.from(this.records.values()).find((record) => record.kind === "combobox");
    return list ? list.items[list.selection] || "" : "";
  }

  // What the dialog shows in a control labelled text (for the sheet's caption).
  valueLabelled(text) {
    const records = Array.from(this.records.values());
    for (const record of records) {
      const label = record.kind === "combobox" ? labelFor(record, records) : captionOf(records, record);
      if (label && label.text === text && record.kind !== "scrollbar") {
        return record.kind === "combobox" ? record.items[record.selection] || "" : record.text;
      }
    }
    return "";
  }

  close() {
    this.resizeWatch.disconnect();
    this.frame.remove();
  }
}
