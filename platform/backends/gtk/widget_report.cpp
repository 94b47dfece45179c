// Where every widget of a shown dialog is on the screen, written for tests that
// aim real input at them and compare a screenshot: to the file that the
// environment variable BRELVO_WIDGET_REPORT names, whole (through a temporary
// name and a rename), again after every change GTK draws.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gtk_views.h"

namespace {

// Where the widget's own text is drawn, in the dialog window's pixels: the
// text area of an edit, the label of a button, a group box or a static text,
// the closed list's entry.
// Returns 0 for a control without text.
int TextArea(const ControlView& view, GtkWidget* window, GdkRectangle* area) {
  GtkWidget* label = nullptr;
  if (GTK_IS_ENTRY(view.widget)) {
    GdkRectangle inside{};
    gtk_entry_get_text_area(GTK_ENTRY(view.widget), &inside);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(view.widget, window, inside.x, inside.y, &x, &y);
    *area = GdkRectangle{x, y, inside.width, inside.height};
    return 1;
  }
  if (GTK_IS_COMBO_BOX(view.widget)) {
    // The closed list shows its entry in a cell view.
    GtkWidget* cell = gtk_bin_get_child(GTK_BIN(view.widget));
    if (cell == nullptr) return 0;
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(cell, window, 0, 0, &x, &y);
    *area = GdkRectangle{x, y, gtk_widget_get_allocated_width(cell), gtk_widget_get_allocated_height(cell)};
    return 1;
  }
  if (GTK_IS_LABEL(view.widget)) label = view.widget;
  else if (GTK_IS_FRAME(view.widget)) label = gtk_frame_get_label_widget(GTK_FRAME(view.widget));
  else if (GTK_IS_BIN(view.widget)) label = gtk_bin_get_child(GTK_BIN(view.widget));
  if (label == nullptr || !GTK_IS_LABEL(label)) return 0;
  int x = 0;
  int y = 0;
  gtk_widget_translate_coordinates(label, window, 0, 0, &x, &y);
  *area = GdkRectangle{x, y, gtk_widget_get_allocated_width(label), gtk_widget_get_allocated_height(label)};
  return 1;
}

void Write(const DialogView& dialog, const char* path) {
  GdkWindow* top = gtk_widget_get_window(dialog.window);
  if (top == nullptr || !gtk_widget_get_mapped(dialog.window)) return;
  int originX = 0;
  int originY = 0;
  gdk_window_get_origin(top, &originX, &originY);
  const std::string temporary = std::string(path) + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "w");
  if (file == nullptr) return;
  RECT outer{};
  GetWindowRect(dialog.handle, &outer);
  std::fprintf(file, "client %d %d %d %d\n", originX, originY, gtk_widget_get_allocated_width(dialog.window),
               gtk_widget_get_allocated_height(dialog.window));
  std::fprintf(file, "pointer %ld %ld\n", static_cast<long>(dialog.pointer.x), static_cast<long>(dialog.pointer.y));
  std::fprintf(file, "window %ld %ld %ld %ld\n", static_cast<long>(outer.left), static_cast<long>(outer.top),
               static_cast<long>(outer.right - outer.left), static_cast<long>(outer.bottom - outer.top));
  int order = 0;
  for (const HWND control : dialog.controls) {
    const ControlView* view = FindControlView(control);
    if (view == nullptr) continue;
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(view->widget, dialog.window, 0, 0, &x, &y);
    std::fprintf(file, "control %d %d %d %d %d %d\n", order++, GetDlgCtrlID(control), originX + x, originY + y,
                 gtk_widget_get_allocated_width(view->widget), gtk_widget_get_allocated_height(view->widget));
    if (GdkRectangle area{}; TextArea(*view, dialog.window, &area) != 0)
      std::fprintf(file, "textarea %d %d %d %d %d\n", order - 1, originX + area.x, originY + area.y, area.width,
                   area.height);
    // What the control shows, so that a test knows its input was taken in.
    if (view->kind == ControlKind::edit) {
      std::fprintf(file, "text %d %s\n", GetDlgCtrlID(control), gtk_entry_get_text(GTK_ENTRY(view->widget)));
      // How wide the text is drawn, as GTK lays it out.
      int drawn = 0;
      pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(view->widget)), &drawn, nullptr);
      std::fprintf(file, "drawn %d %d\n", GetDlgCtrlID(control), drawn);
    }
    if (view->kind == ControlKind::comboBox) {
      std::fprintf(file, "list %d %d\n", GetDlgCtrlID(control), gtk_combo_box_get_active(GTK_COMBO_BOX(view->widget)));
      for (const std::string& item : view->items) std::fprintf(file, "item %d %s\n", GetDlgCtrlID(control), item.c_str());
    }
    // A list's focus is on the button inside it.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog.window));
    if (focus != nullptr && (focus == view->widget || gtk_widget_is_ancestor(focus, view->widget)))
      std::fprintf(file, "focus %d\n", order - 1);
    if (view->pushLike && GTK_IS_TOGGLE_BUTTON(view->widget))
      std::fprintf(file, "check %d %d\n", GetDlgCtrlID(control),
                   gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(view->widget)) ? 1 : 0);
    if (view->kind == ControlKind::scrollBar) {
      // The trough and the thumb along the bar, in the bar's own pixels.
      GdkRectangle trough{};
      gtk_range_get_range_rect(GTK_RANGE(view->widget), &trough);
      int sliderStart = 0;
      int sliderEnd = 0;
      gtk_range_get_slider_range(GTK_RANGE(view->widget), &sliderStart, &sliderEnd);
      const bool vertical = gtk_orientable_get_orientation(GTK_ORIENTABLE(view->widget)) == GTK_ORIENTATION_VERTICAL;
      std::fprintf(file, "bar %d %d %d %d %d\n", GetDlgCtrlID(control), vertical ? trough.y : trough.x,
                   vertical ? trough.height : trough.width, sliderStart, sliderEnd);
    }
  }
  std::fprintf(file, "end\n");
  const bool written = std::fclose(file) == 0;
  if (written) std::rename(temporary.c_str(), path);
}

gboolean WriteWhenIdle(gpointer data) {
  const HWND handle = static_cast<HWND>(data);
  DialogView* dialog = FindDialogView(handle);
  if (dialog == nullptr) return G_SOURCE_REMOVE;
  dialog->reportPending = false;
  if (const char* path = std::getenv("BRELVO_WIDGET_REPORT"); path != nullptr && path[0] != '\0') Write(*dialog, path);
  return G_SOURCE_REMOVE;
}

gboolean AfterDraw(GtkWidget*, cairo_t*, gpointer data) {
  if (DialogView* dialog = FindDialogView(static_cast<HWND>(data)); dialog != nullptr) ScheduleWidgetReport(*dialog);
  return FALSE;
}

}  // namespace

void ScheduleWidgetReport(DialogView& dialog) {
  const char* path = std::getenv("BRELVO_WIDGET_REPORT");
  if (path == nullptr || path[0] == '\0') return;
  if (!g_object_get_data(G_OBJECT(dialog.window), "brelvo-report")) {
    g_object_set_data(G_OBJECT(dialog.window), "brelvo-report", dialog.window);
    g_signal_connect_after(dialog.window, "draw", G_CALLBACK(AfterDraw), dialog.handle);
  }
  if (dialog.reportPending) return;
  dialog.reportPending = true;
  g_idle_add_full(G_PRIORITY_LOW, WriteWhenIdle, dialog.handle, nullptr);
}

void ReportMessageBox(const char* text) {
  const char* path = std::getenv("BRELVO_WIDGET_REPORT");
  if (path == nullptr || path[0] == '\0') return;
  const std::string temporary = std::string(path) + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "w");
  if (file == nullptr) return;
  std::fprintf(file, "box %s\nend\n", text);
  if (std::fclose(file) == 0) std::rename(temporary.c_str(), path);
}
