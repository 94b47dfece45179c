// Every window of a dialog as a GTK widget at the window manager's rectangle,
// kept showing the window manager's state.
#include <algorithm>
#include <map>
#include <memory>

#include "gtk_views.h"
#include "input_delivery.h"

bool applyingState = false;

namespace {

std::map<HWND, std::unique_ptr<DialogView>> dialogs;
std::map<HWND, std::unique_ptr<ControlView>> controls;
std::map<HCURSOR, GdkCursor*> cursors;
GdkCursor* currentCursor = nullptr;

DWORD ButtonType(const WindowRecord& record) { return record.style & BS_TYPEMASK; }

bool IsCheckBox(DWORD type) { return type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE; }
bool IsRadio(DWORD type) { return type == BS_AUTORADIOBUTTON; }

// The third state of a three-state box.
constexpr int kIndeterminate = 2;

// A button's text without its label widget's own minimum, so that the button
// takes exactly its rectangle.
void LetLabelShrink(GtkWidget* widget) {
  GtkWidget* child = GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
  if (child != nullptr && GTK_IS_LABEL(child)) gtk_label_set_ellipsize(GTK_LABEL(child), PANGO_ELLIPSIZE_END);
}

GtkWidget* MakeButton(DialogView& dialog, const WindowRecord& record, ControlView& view) {
  const DWORD type = ButtonType(record);
  const char* text = record.text.c_str();
  if (record.style & WS_GROUP) dialog.radioGroup = nullptr;
  GtkWidget* widget = nullptr;
  if (type == BS_GROUPBOX) {
    widget = gtk_frame_new(text);
    if (GtkWidget* label = gtk_frame_get_label_widget(GTK_FRAME(widget)); label != nullptr)
      gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    return widget;
  }
  view.pushLike = true;
  if (IsRadio(type)) {
    widget = dialog.radioGroup != nullptr
                 ? gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(dialog.radioGroup), text)
                 : gtk_radio_button_new_with_label(nullptr, text);
    if (dialog.radioGroup == nullptr) dialog.radioGroup = widget;
  } else if (IsCheckBox(type)) {
    widget = gtk_check_button_new_with_label(text);
  } else {
    widget = gtk_button_new_with_label(text);
    if (type == BS_DEFPUSHBUTTON) gtk_widget_set_can_default(widget, TRUE);
  }
  LetLabelShrink(widget);
  return widget;
}

// The margin inside an edit box goes when the text would not fit beside it;
// a text wider than the whole box is drawn smaller until it fits (a File Size
// of nine digits), for a number cut short reads as another number.
void FitEditText(GtkWidget* widget) {
  int width = 0;
  gtk_widget_get_size_request(widget, &width, nullptr);
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, gtk_entry_get_text(GTK_ENTRY(widget)));
  int textWidth = 0;
  pango_layout_get_pixel_size(layout, &textWidth, nullptr);
  g_object_unref(layout);
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  if (textWidth > width - 2 * (kEditFrame + kEditMargin)) gtk_style_context_add_class(style, "brelvo-tight");
  else gtk_style_context_remove_class(style, "brelvo-tight");
  // One pixel spare: the caret's room at the end of the text.
  const int room = width - 2 * kEditFrame - 1;
  PangoAttrList* attributes = pango_attr_list_new();
  if (textWidth > room && room > 0)
    pango_attr_list_insert(attributes, pango_attr_scale_new(static_cast<double>(room) / textWidth));
  gtk_entry_set_attributes(GTK_ENTRY(widget), attributes);
  pango_attr_list_unref(attributes);
}

GtkWidget* MakeEdit(const WindowRecord& record) {
  GtkWidget* widget = gtk_entry_new();
  GtkEntry* entry = GTK_ENTRY(widget);
  const bool readOnly = (record.style & ES_READONLY) != 0;
  gtk_editable_set_editable(GTK_EDITABLE(widget), readOnly ? FALSE : TRUE);
  // The theme's read-only look is asked for by a class of our own: GTK does
  // not mark an entry that cannot be edited.
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  if (readOnly) gtk_style_context_add_class(style, "brelvo-read-only");
  gtk_entry_set_has_frame(entry, TRUE);
  gtk_entry_set_width_chars(entry, 1);
  const bool right = (record.exStyle & WS_EX_RIGHT) || (record.style & ES_RIGHT);
  gtk_entry_set_alignment(entry, right ? 1.0f : 0.0f);
  gtk_entry_set_text(entry, record.text.c_str());
  return widget;
}

// Copies the control's drawing to the display once, where every paint finds it.
void KeepDrawing(ControlView& view, const DrawSurface& surface) {
  GdkWindow* window = gtk_widget_get_window(view.widget);
  if (window == nullptr || surface.pixels == nullptr) return;
  if (view.shown != nullptr && (view.shownWidth != surface.width || view.shownHeight != surface.height)) {
    cairo_surface_destroy(view.shown);
    view.shown = nullptr;
  }
  if (view.shown == nullptr) {
    view.shown = gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR, surface.width, surface.height);
    view.shownWidth = surface.width;
    view.shownHeight = surface.height;
  }
  // The surface holds 0x00RRGGBB words, top row first: cairo's RGB24.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(surface.pixels), CAIRO_FORMAT_RGB24, surface.width, surface.height,
      surface.width * 4);
  cairo_t* copy = cairo_create(view.shown);
  cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(copy, image, 0, 0);
  cairo_paint(copy);
  cairo_destroy(copy);
  cairo_surface_destroy(image);
}

gboolean PaintSurface(GtkWidget*, cairo_t* cr, gpointer data) {
  ControlView* view = FindControlView(static_cast<HWND>(data));
  const WindowRecord* record = ReadWindowRecord(static_cast<HWND>(data));
  if (view == nullptr || record == nullptr || record->surface.pixels == nullptr) return FALSE;
  if (view->shown == nullptr) KeepDrawing(*view, record->surface);
  if (view->shown == nullptr) return FALSE;
  cairo_set_source_surface(cr, view->shown, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  return TRUE;
}

GtkWidget* MakeStatic(const WindowRecord& record, ControlView& view) {
  if ((record.style & SS_TYPEMASK) == SS_OWNERDRAW) {
    view.ownerDrawn = true;
    GtkWidget* area = gtk_drawing_area_new();
    g_signal_connect(area, "draw", G_CALLBACK(PaintSurface), record.handle);
    return area;
  }
  GtkWidget* label = gtk_label_new(record.text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);  // SS_LEFT
  gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
  // Only where even the room beside it is too small (see WidenStaticText).
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  return label;
}

// The pixels between a group box's edge and the inside of its frame.
constexpr int kGroupFrameInset = 2;

// How wide a static text may be drawn: from its left edge up to the nearest
// control beside it, the frame of a group box around it, or the dialog's edge.
int StaticTextRoom(const DialogView& dialog, const WindowRecord& label) {
  RECT client{};
  GetClientRect(dialog.handle, &client);
  const RECT& text = label.rect;
  LONG right = client.right;
  for (const HWND other : dialog.controls) {
    const WindowRecord* record = ReadWindowRecord(other);
    if (record == nullptr || record == &label || !(record->style & WS_VISIBLE)) continue;
    const RECT& place = record->rect;
    if (place.top >= text.bottom || place.bottom <= text.top) continue;
    const bool encloses = place.left <= text.left && place.right >= text.right && place.top <= text.top &&
                          place.bottom >= text.bottom;
    if (encloses && record->kind == ControlKind::button && ButtonType(*record) == BS_GROUPBOX)
      right = std::min<LONG>(right, place.right - kGroupFrameInset);
    else if (place.left > text.left)
      right = std::min<LONG>(right, place.left);
  }
  return static_cast<int>(right - text.left);
}

// A static text wider than its rectangle uses the empty space to its right,
// as the original system draws it; the rectangle is never made smaller.
void WidenStaticText(const DialogView& dialog, const ControlView& view) {
  const WindowRecord* record = ReadWindowRecord(view.handle);
  if (record == nullptr || view.ownerDrawn || !GTK_IS_LABEL(view.widget)) return;
  PangoLayout* layout = gtk_widget_create_pango_layout(view.widget, record->text.c_str());
  int textWidth = 0;
  pango_layout_get_pixel_size(layout, &textWidth, nullptr);
  g_object_unref(layout);
  const int width = static_cast<int>(record->rect.right - record->rect.left);
  const int wanted = std::max(width, std::min(textWidth, StaticTextRoom(dialog, *record)));
  gtk_widget_set_size_request(view.widget, wanted, static_cast<int>(record->rect.bottom - record->rect.top));
}

GtkWidget* MakeScrollBar(const WindowRecord& record) {
  const ScrollState& state = record.scroll;
  GtkAdjustment* adjustment = gtk_adjustment_new(state.position, state.minimum, state.maximum, 1, 5, 0);
  return gtk_scrollbar_new((record.style & SBS_VERT) ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL,
                           adjustment);
}

void ShowScroll(GtkWidget* widget, const ScrollState& state) {
  GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(widget));
  // The original's range includes its maximum; GTK's ends a page before upper.
  const double page = state.page > 0 ? static_cast<double>(state.page) : 0.0;
  const double upper = static_cast<double>(state.maximum) + (state.page > 0 ? 1.0 : 0.0);
  gtk_adjustment_configure(adjustment, state.position, state.minimum, upper, 1, 5, page);
}

void ShowList(ControlView& view, const WindowRecord& record) {
  GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(view.widget);
  if (view.items != record.items) {
    gtk_combo_box_text_remove_all(combo);
    for (const std::string& item : record.items) gtk_combo_box_text_append_text(combo, item.c_str());
    view.items = record.items;
  }
  if (gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) != record.selection)
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), record.selection);
}

void ShowState(ControlView& view, const WindowRecord& record) {
  GtkWidget* widget = view.widget;
  switch (record.kind) {
    case ControlKind::button: {
      const DWORD type = ButtonType(record);
      if (type == BS_GROUPBOX) {
        gtk_frame_set_label(GTK_FRAME(widget), record.text.c_str());
      } else {
        if (g_strcmp0(gtk_button_get_label(GTK_BUTTON(widget)), record.text.c_str()) != 0) {
          gtk_button_set_label(GTK_BUTTON(widget), record.text.c_str());
          LetLabelShrink(widget);
        }
        if (IsRadio(type) || IsCheckBox(type)) {
          GtkToggleButton* toggle = GTK_TOGGLE_BUTTON(widget);
          gtk_toggle_button_set_inconsistent(toggle, record.check == kIndeterminate);
          const gboolean checked = record.check == static_cast<int>(BST_CHECKED);
          if (gtk_toggle_button_get_active(toggle) != checked) gtk_toggle_button_set_active(toggle, checked);
        }
      }
      break;
    }
    case ControlKind::edit:
      if (g_strcmp0(gtk_entry_get_text(GTK_ENTRY(widget)), record.text.c_str()) != 0)
        gtk_entry_set_text(GTK_ENTRY(widget), record.text.c_str());
      FitEditText(widget);
      break;
    case ControlKind::staticText:
      if (!view.ownerDrawn) gtk_label_set_text(GTK_LABEL(widget), record.text.c_str());
      break;
    case ControlKind::scrollBar:
      ShowScroll(widget, record.scroll);
      break;
    case ControlKind::comboBox:
      ShowList(view, record);
      break;
    default:
      break;
  }
  gtk_widget_set_sensitive(widget, (record.style & WS_DISABLED) ? FALSE : TRUE);
  if (GetFocus() == record.handle && gtk_widget_get_can_focus(widget) && !gtk_widget_has_focus(widget))
    gtk_widget_grab_focus(widget);
  // An edit with the focus shows its whole text selected, as the dialog
  // manager selects it when the focus comes: a read-only box has no caret to
  // show the focus otherwise.
  if (record.kind == ControlKind::edit && gtk_widget_has_focus(widget))
    gtk_editable_select_region(GTK_EDITABLE(widget), 0, -1);
}

void ApplyCursor(GtkWidget* window) {
  if (GdkWindow* gdkWindow = gtk_widget_get_window(window); gdkWindow != nullptr)
    gdk_window_set_cursor(gdkWindow, currentCursor);
}

// GDK holds a motion back until the next frame of the window it is for, and
// merges only the motions it happens to have read at once; the input side
// keeps one pending move itself, the latest (HandleGdkEvent), and hands it on
// as soon as nothing else waits. So no window of the dialog holds motion back:
// neither the top-level one nor the input windows of its widgets (a bar's).
void DeliverMotionAtOnce(GdkWindow* window) {
  gdk_window_set_event_compression(window, FALSE);
  GList* children = gdk_window_get_children(window);
  for (GList* child = children; child != nullptr; child = child->next)
    DeliverMotionAtOnce(static_cast<GdkWindow*>(child->data));
  g_list_free(children);
}

void OnRealize(GtkWidget* window, gpointer) {
  DeliverMotionAtOnce(gtk_widget_get_window(window));
  ApplyCursor(window);
}

// The window manager's close box and its close key ask the dialog to close,
// which the dialog manager takes as Cancel; the window itself stays until
// the dialog has ended.
gboolean RequestClose(GtkWidget*, GdkEvent*, gpointer data) {
  const HWND dialog = static_cast<HWND>(data);
  const WindowRecord* record = ReadWindowRecord(dialog);
  if (record != nullptr && !record->dialog.ended) DeliverClose(dialog);
  return TRUE;
}

// The window moved, or came or went: its place is asked for again.
gboolean ForgetPlace(GtkWidget*, GdkEvent*, gpointer data) {
  if (DialogView* view = FindDialogView(static_cast<HWND>(data)); view != nullptr) view->placeKnown = false;
  return FALSE;
}

// The window manager's frame, whatever its size, centred where the window
// manager's nominal frame was placed (the screen's centre for DS_CENTER):
// once the frame is known, the window moves so that its centre is there.
gboolean CentreWithFrame(GtkWidget* window, GdkEvent*, gpointer data) {
  DialogView* view = FindDialogView(static_cast<HWND>(data));
  const WindowRecord* record = ReadWindowRecord(static_cast<HWND>(data));
  if (view == nullptr || record == nullptr || view->centred) return FALSE;
  view->centred = true;
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gtk_widget_get_window(window), &frame);
  const RECT& nominal = record->rect;
  const int x = static_cast<int>((nominal.left + nominal.right) / 2) - frame.width / 2;
  const int y = static_cast<int>((nominal.top + nominal.bottom) / 2) - frame.height / 2;
  // With the default north-west gravity a move places the frame's corner.
  if (x != frame.x || y != frame.y) gtk_window_move(GTK_WINDOW(window), x, y);
  return FALSE;
}

// A loaded cursor's 16-colour image with its mask, as a GDK cursor.
GdkCursor* MakeCursor(const CursorTemplate& image) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
  if (pixbuf == nullptr) return nullptr;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const BYTE pair = image.pixels[y * (image.width / 2) + x / 2];
      const int index = (x % 2 == 0) ? pair >> 4 : pair & 0x0F;
      const bool through = (image.mask[y * (image.width / 8) + x / 8] >> (7 - x % 8)) & 1;
      const std::uint32_t colour = image.palette[index];
      guchar* p = pixels + y * stride + x * 4;
      p[0] = static_cast<guchar>(colour >> 16);
      p[1] = static_cast<guchar>(colour >> 8);
      p[2] = static_cast<guchar>(colour);
      p[3] = through ? 0 : 255;
    }
  }
  GdkCursor* cursor = gdk_cursor_new_from_pixbuf(gdk_display_get_default(), pixbuf, image.hotSpotX, image.hotSpotY);
  g_object_unref(pixbuf);
  return cursor;
}

std::string documentName;

}  // namespace

void NameDocument(const char* name) { documentName = name != nullptr ? name : ""; }

std::string DialogTitle(const std::string& caption) {
  return documentName.empty() ? caption : caption + " - " + documentName + " - Brelvo";
}

ControlView* FindControlView(HWND window) {
  const auto found = controls.find(window);
  return found != controls.end() ? found->second.get() : nullptr;
}

DialogView* FindDialogView(HWND window) {
  const auto found = dialogs.find(window);
  return found != dialogs.end() ? found->second.get() : nullptr;
}

DialogView* DialogOfGdkWindow(GdkWindow* window) {
  if (window == nullptr) return nullptr;
  GdkWindow* top = gdk_window_get_toplevel(window);
  for (const auto& [handle, view] : dialogs)
    if (gtk_widget_get_window(view->window) == top) return view.get();
  return nullptr;
}

ControlView* ControlOfWidget(GtkWidget* widget) {
  for (GtkWidget* at = widget; at != nullptr; at = gtk_widget_get_parent(at))
    for (const auto& [handle, view] : controls)
      if (view->widget == at) return view.get();
  return nullptr;
}

void ViewWindowCreated(HWND window) {
  const WindowRecord* record = ReadWindowRecord(window);
  if (record == nullptr) return;
  if (record->kind == ControlKind::dialog) {
    auto view = std::make_unique<DialogView>();
    view->handle = window;
    view->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(view->window, "brelvo-dialog");
    gtk_window_set_title(GTK_WINDOW(view->window), DialogTitle(record->text).c_str());
    gtk_window_set_resizable(GTK_WINDOW(view->window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(view->window), GDK_WINDOW_TYPE_HINT_DIALOG);
    // No system menu, so no close box; where a window manager draws one anyway,
    // it cancels (RequestClose).
    gtk_window_set_deletable(GTK_WINDOW(view->window), FALSE);
    g_signal_connect(view->window, "delete-event", G_CALLBACK(RequestClose), window);
    g_signal_connect(view->window, "map-event", G_CALLBACK(CentreWithFrame), window);
    g_signal_connect(view->window, "configure-event", G_CALLBACK(ForgetPlace), window);
    g_signal_connect(view->window, "map-event", G_CALLBACK(ForgetPlace), window);
    g_signal_connect(view->window, "realize", G_CALLBACK(OnRealize), nullptr);
    gtk_widget_add_events(view->window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                            GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK);
    view->fixed = gtk_fixed_new();
    RECT client{};
    GetClientRect(window, &client);
    gtk_widget_set_size_request(view->fixed, client.right, client.bottom);
    gtk_container_add(GTK_CONTAINER(view->window), view->fixed);
    g_object_ref_sink(view->window);
    dialogs[window] = std::move(view);
    return;
  }
  DialogView* dialog = FindDialogView(record->parent);
  if (dialog == nullptr || !(record->style & WS_CHILD)) return;
  auto view = std::make_unique<ControlView>();
  view->handle = window;
  view->dialog = dialog->handle;
  view->kind = record->kind;
  switch (record->kind) {
    case ControlKind::button: view->widget = MakeButton(*dialog, *record, *view); break;
    case ControlKind::edit: view->widget = MakeEdit(*record); break;
    case ControlKind::staticText: view->widget = MakeStatic(*record, *view); break;
    case ControlKind::scrollBar: view->widget = MakeScrollBar(*record); break;
    case ControlKind::comboBox: view->widget = gtk_combo_box_text_new(); break;
    default: return;
  }
  // The keyboard's order is the back end's own (dialog_keyboard.cpp); a
  // scroll bar holds a value, so it takes the focus too.
  gtk_widget_set_can_focus(view->widget, (record->style & WS_TABSTOP) || record->kind == ControlKind::scrollBar);
  const RECT& place = record->rect;
  gtk_widget_set_size_request(view->widget, place.right - place.left, place.bottom - place.top);
  gtk_fixed_put(GTK_FIXED(dialog->fixed), view->widget, place.left, place.top);
  dialog->controls.push_back(window);
  ControlView& shown = *view;
  controls[window] = std::move(view);
  applyingState = true;
  ShowState(shown, *record);
  applyingState = false;
  ConnectControlSignals(shown);
}

void ViewWindowDestroyed(HWND window) {
  if (ControlView* view = FindControlView(window); view != nullptr) {
    if (DialogView* dialog = FindDialogView(view->dialog); dialog != nullptr) {
      auto& list = dialog->controls;
      for (auto at = list.begin(); at != list.end(); ++at)
        if (*at == window) {
          list.erase(at);
          break;
        }
      gtk_widget_destroy(view->widget);
    }
    if (view->shown != nullptr) cairo_surface_destroy(view->shown);
    controls.erase(window);
    return;
  }
  const auto found = dialogs.find(window);
  if (found == dialogs.end()) return;
  gtk_widget_destroy(found->second->window);
  g_object_unref(found->second->window);
  dialogs.erase(found);
  DrainGtkEvents();
}

void ViewWindowChanged(HWND window) {
  const WindowRecord* record = ReadWindowRecord(window);
  if (record == nullptr) return;
  if (DialogView* dialog = FindDialogView(window); dialog != nullptr) {
    gtk_window_set_title(GTK_WINDOW(dialog->window), DialogTitle(record->text).c_str());
    return;
  }
  ControlView* view = FindControlView(window);
  if (view == nullptr) return;
  applyingState = true;
  ShowState(*view, *record);
  applyingState = false;
}

void ViewSurfaceDrawn(HWND window) {
  ControlView* view = FindControlView(window);
  const WindowRecord* record = ReadWindowRecord(window);
  if (view == nullptr || record == nullptr) return;
  KeepDrawing(*view, record->surface);
  gtk_widget_queue_draw(view->widget);
}

void ViewCursorChanged(HCURSOR cursor) {
  GdkCursor* shape = nullptr;
  if (const CursorTemplate* image = CursorImage(cursor); image != nullptr) {
    auto& cached = cursors[cursor];
    if (cached == nullptr) cached = MakeCursor(*image);
    shape = cached;
  }
  currentCursor = shape;
  for (const auto& [handle, view] : dialogs) ApplyCursor(view->window);
}

void RunDialogView(HWND dialog) {
  DialogView* view = FindDialogView(dialog);
  const WindowRecord* record = ReadWindowRecord(dialog);
  if (view == nullptr || record == nullptr) return;
  // Where the window manager placed its nominal frame; CentreWithFrame
  // corrects it for the real one.
  gtk_window_move(GTK_WINDOW(view->window), record->rect.left, record->rect.top);
  gtk_window_set_modal(GTK_WINDOW(view->window), TRUE);
  applyingState = true;
  gtk_widget_show(view->fixed);
  GtkWidget* defaultButton = nullptr;
  for (const HWND control : view->controls) {
    const ControlView* shown = FindControlView(control);
    const WindowRecord* controlRecord = ReadWindowRecord(control);
    if (shown == nullptr || controlRecord == nullptr) continue;
    if (controlRecord->kind == ControlKind::staticText) WidenStaticText(*view, *shown);
    if (controlRecord->style & WS_VISIBLE) gtk_widget_show_all(shown->widget);
    if (controlRecord->kind == ControlKind::button && ButtonType(*controlRecord) == BS_DEFPUSHBUTTON)
      defaultButton = shown->widget;
    if (GetFocus() == control) gtk_window_set_focus(GTK_WINDOW(view->window), shown->widget);
  }
  NameControlsForScreenReaders(*view);
  AssignMnemonics(*view);
  gtk_widget_show(view->window);
  // Shown, every widget has its windows.
  DeliverMotionAtOnce(gtk_widget_get_window(view->window));
  if (defaultButton != nullptr) gtk_widget_grab_default(defaultButton);
  applyingState = false;
  ScheduleWidgetReport(*view);

  view->loop = g_main_loop_new(nullptr, FALSE);
  if (!ReadWindowRecord(dialog)->dialog.ended) g_main_loop_run(view->loop);
  if ((view = FindDialogView(dialog)) == nullptr) return;
  g_main_loop_unref(view->loop);
  view->loop = nullptr;
  gtk_widget_hide(view->window);
  DrainGtkEvents();
}

void EndDialogView(HWND dialog) {
  const DialogView* view = FindDialogView(dialog);
  if (view != nullptr && view->loop != nullptr) g_main_loop_quit(view->loop);
}
