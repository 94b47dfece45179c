// Names for screen readers: a box is labelled by the caption that a sighted
// user reads with it (the static text on its left in the same row, else the
// nearest one above it in the same frame with nothing between), and a text on
// its right in the same row is its unit; a bar by the caption of the box that
// shows its value. A box without a caption is named by what its text begins
// with; the owner-drawn pane and the bars along it are the preview and its
// panning.
#include <algorithm>
#include <string>

#include "gtk_views.h"

namespace {

bool IsStaticText(const WindowRecord& record) {
  return record.kind == ControlKind::staticText && (record.style & SS_TYPEMASK) != SS_OWNERDRAW &&
         !record.text.empty();
}

bool IsGroupBox(const WindowRecord& record) {
  return record.kind == ControlKind::button && (record.style & BS_TYPEMASK) == BS_GROUPBOX;
}

bool Encloses(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

bool RowsOverlap(const RECT& a, const RECT& b) { return a.top < b.bottom && b.top < a.bottom; }
bool ColumnsOverlap(const RECT& a, const RECT& b) { return a.left < b.right && b.left < a.right; }

// The innermost group box around place, or null.
const WindowRecord* FrameOf(const DialogView& dialog, const RECT& place) {
  const WindowRecord* inner = nullptr;
  for (const HWND other : dialog.controls) {
    const WindowRecord* frame = ReadWindowRecord(other);
    if (frame != nullptr && IsGroupBox(*frame) && Encloses(frame->rect, place) &&
        (inner == nullptr || Encloses(inner->rect, frame->rect)))
      inner = frame;
  }
  return inner;
}

// Whether nothing but frames lies in the rows from top to bottom over the
// columns of target.
bool BandEmpty(const DialogView& dialog, LONG top, LONG bottom, const WindowRecord& target) {
  for (const HWND other : dialog.controls) {
    const WindowRecord* record = ReadWindowRecord(other);
    if (record == nullptr || record == &target || IsGroupBox(*record)) continue;
    if (record->rect.top < bottom && record->rect.bottom > top && ColumnsOverlap(record->rect, target.rect)) return false;
  }
  return true;
}

// The caption of a box: the static text on its left in its row, else the
// nearest one above it with nothing between; in its frame.
const WindowRecord* CaptionOf(const DialogView& dialog, const WindowRecord& box) {
  const WindowRecord* frame = FrameOf(dialog, box.rect);
  const WindowRecord* left = nullptr;
  const WindowRecord* above = nullptr;
  for (const HWND other : dialog.controls) {
    const WindowRecord* text = ReadWindowRecord(other);
    if (text == nullptr || !IsStaticText(*text) || FrameOf(dialog, text->rect) != frame) continue;
    const RECT& at = text->rect;
    if (RowsOverlap(at, box.rect) && at.right <= box.rect.left) {
      if (left == nullptr || at.right > left->rect.right) left = text;
    } else if (ColumnsOverlap(at, box.rect) && at.bottom <= box.rect.top) {
      if (above == nullptr || at.bottom > above->rect.bottom) above = text;
    }
  }
  if (left != nullptr) return left;
  if (above != nullptr && BandEmpty(dialog, above->rect.bottom, box.rect.top, box)) return above;
  return nullptr;
}

LONG Gap(const RECT& a, const RECT& b) {
  const LONG dx = std::max<LONG>(0, std::max(a.left - b.right, b.left - a.right));
  const LONG dy = std::max<LONG>(0, std::max(a.top - b.bottom, b.top - a.bottom));
  return dx + dy;
}

// The box that shows a bar's value: the nearest edit box in its frame.
const WindowRecord* ValueBoxOf(const DialogView& dialog, const WindowRecord& bar) {
  const WindowRecord* frame = FrameOf(dialog, bar.rect);
  const WindowRecord* nearest = nullptr;
  for (const HWND other : dialog.controls) {
    const WindowRecord* box = ReadWindowRecord(other);
    if (box == nullptr || box->kind != ControlKind::edit || FrameOf(dialog, box->rect) != frame) continue;
    if (nearest == nullptr || Gap(box->rect, bar.rect) < Gap(nearest->rect, bar.rect)) nearest = box;
  }
  return nearest;
}

// The unit of control: a static text right of it in its row.
const WindowRecord* UnitOf(const DialogView& dialog, const WindowRecord& control) {
  const WindowRecord* unit = nullptr;
  for (const HWND other : dialog.controls) {
    const WindowRecord* text = ReadWindowRecord(other);
    if (text == nullptr || !IsStaticText(*text) || !RowsOverlap(text->rect, control.rect) ||
        text->rect.left < control.rect.right)
      continue;
    if (unit == nullptr || text->rect.left < unit->rect.left) unit = text;
  }
  return unit;
}

void Relate(GtkWidget* widget, const WindowRecord& caption) {
  const ControlView* label = FindControlView(caption.handle);
  if (label == nullptr) return;
  AtkObject* named = gtk_widget_get_accessible(widget);
  AtkObject* labelling = gtk_widget_get_accessible(label->widget);
  atk_object_add_relationship(named, ATK_RELATION_LABELLED_BY, labelling);
  atk_object_add_relationship(labelling, ATK_RELATION_LABEL_FOR, named);
}

// The pane's bars: the bar along its bottom edge pans across, the one along
// its right edge pans down.
const char* PanName(const DialogView& dialog, const WindowRecord& bar) {
  for (const HWND other : dialog.controls) {
    const WindowRecord* pane = ReadWindowRecord(other);
    if (pane == nullptr || pane->kind != ControlKind::staticText || (pane->style & SS_TYPEMASK) != SS_OWNERDRAW)
      continue;
    if (bar.rect.top == pane->rect.bottom && ColumnsOverlap(bar.rect, pane->rect)) return "Preview, pan across";
    if (bar.rect.left == pane->rect.right && RowsOverlap(bar.rect, pane->rect)) return "Preview, pan down";
  }
  return nullptr;
}

void NameControl(const DialogView& dialog, const ControlView& view, const WindowRecord& record) {
  AtkObject* accessible = gtk_widget_get_accessible(view.widget);
  if (view.ownerDrawn) {
    atk_object_set_name(accessible, "Preview");
    atk_object_set_description(accessible,
                               "The picture as its JPEG will be exported; drag or turn the wheel to pan, "
                               "middle button for 1x or 2x");
    atk_object_set_role(accessible, ATK_ROLE_IMAGE);
    return;
  }
  if (record.kind == ControlKind::scrollBar) {
    if (const char* pan = PanName(dialog, record); pan != nullptr) {
      atk_object_set_name(accessible, pan);
      return;
    }
    const WindowRecord* box = ValueBoxOf(dialog, record);
    const WindowRecord* caption = box != nullptr ? CaptionOf(dialog, *box) : nullptr;
    if (caption != nullptr) {
      atk_object_set_name(accessible, caption->text.c_str());
      Relate(view.widget, *caption);
    }
    return;
  }
  if (record.kind != ControlKind::edit) return;
  if (const WindowRecord* caption = CaptionOf(dialog, record); caption != nullptr) {
    atk_object_set_name(accessible, caption->text.c_str());
    Relate(view.widget, *caption);
  } else if (const std::size_t colon = record.text.find(':'); colon != std::string::npos && colon > 0) {
    // A box without a caption says what it holds first ("MAX:...").
    atk_object_set_name(accessible, record.text.substr(0, colon).c_str());
  }
  if (const WindowRecord* unit = UnitOf(dialog, record); unit != nullptr)
    atk_object_set_description(accessible, unit->text.c_str());
}

}  // namespace

const WindowRecord* CaptionOfControl(const DialogView& dialog, const WindowRecord& control) {
  if (control.kind == ControlKind::edit) return CaptionOf(dialog, control);
  if (control.kind != ControlKind::scrollBar || PanName(dialog, control) != nullptr) return nullptr;
  const WindowRecord* box = ValueBoxOf(dialog, control);
  return box != nullptr ? CaptionOf(dialog, *box) : nullptr;
}

void NameControlsForScreenReaders(const DialogView& dialog) {
  for (const HWND control : dialog.controls) {
    const ControlView* view = FindControlView(control);
    const WindowRecord* record = ReadWindowRecord(control);
    if (view != nullptr && record != nullptr) NameControl(dialog, *view, *record);
  }
}
