// The sheet in a window of its own: every module a whole number of screen
// pixels, at least two, so that a phone or a screenshot reads it; scrolled
// where that is larger than the screen, zoomed with Ctrl and the keys, the
// wheel or a pinch; where it was written, with the folder a click away and a
// copy saved with Ctrl+S.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gtk_views.h"

namespace {

constexpr int kLeastModulePixels = 2;
constexpr int kMostModulePixels = 64;

struct SheetView {
  const ShownSheet* sheet = nullptr;
  GMainLoop* loop = nullptr;
  cairo_surface_t* modules = nullptr;  // one pixel a module
  int columns = 0;                     // modules across and down
  int rows = 0;
  int zoom = 0;  // screen pixels a module
  int openingZoom = 0;
  double pinchZoom = 0;
  GtkWidget* window = nullptr;
  GtkWidget* scroller = nullptr;
  GtkWidget* area = nullptr;
  guint reportSource = 0;
};

void Close(SheetView& view) {
  if (g_main_loop_is_running(view.loop)) g_main_loop_quit(view.loop);
}

// The sheet at one pixel a module, from the middle of every module.
cairo_surface_t* ModuleSurface(const ShownSheet& sheet, int perModule, int columns, int rows) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns, rows);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  cairo_surface_flush(image);
  unsigned char* pixels = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < rows; ++y) {
    const unsigned char* from =
        sheet.rgb + static_cast<std::size_t>(y * perModule + perModule / 2) * static_cast<std::size_t>(sheet.stride);
    auto* to = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride));
    for (int x = 0; x < columns; ++x) {
      const unsigned char* p = from + 3 * (x * perModule + perModule / 2);
      to[x] = static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
  }
  cairo_surface_mark_dirty(image);
  return image;
}

GdkRectangle WorkArea() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 1024, 768};
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

// The most whole screen pixels a module that fit nine tenths of the screen
// (less the line below the sheet), never fewer than two.
int OpeningZoom(int columns, int rows, int reserved) {
  const GdkRectangle area = WorkArea();
  const int width = area.width * 9 / 10;
  const int height = area.height * 9 / 10 - reserved;
  const int fit = std::min(width / std::max(1, columns), height / std::max(1, rows));
  return std::clamp(fit, kLeastModulePixels, kMostModulePixels);
}

void ScheduleReport(SheetView& view);

// A new zoom keeps the middle of what was shown in the middle.
void SetZoom(SheetView& view, int zoom) {
  zoom = std::clamp(zoom, 1, kMostModulePixels);
  if (zoom == view.zoom) return;
  GtkScrolledWindow* scroller = GTK_SCROLLED_WINDOW(view.scroller);
  GtkAdjustment* across = gtk_scrolled_window_get_hadjustment(scroller);
  GtkAdjustment* down = gtk_scrolled_window_get_vadjustment(scroller);
  const double middleX = (gtk_adjustment_get_value(across) + gtk_adjustment_get_page_size(across) / 2) / view.zoom;
  const double middleY = (gtk_adjustment_get_value(down) + gtk_adjustment_get_page_size(down) / 2) / view.zoom;
  view.zoom = zoom;
  gtk_widget_set_size_request(view.area, view.columns * zoom, view.rows * zoom);
  // The adjustments take the new size at the next layout.
  gtk_adjustment_set_upper(across, view.columns * zoom);
  gtk_adjustment_set_upper(down, view.rows * zoom);
  gtk_adjustment_set_value(across, middleX * zoom - gtk_adjustment_get_page_size(across) / 2);
  gtk_adjustment_set_value(down, middleY * zoom - gtk_adjustment_get_page_size(down) / 2);
  gtk_widget_queue_draw(view.area);
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  SheetView& view = *static_cast<SheetView*>(data);
  cairo_scale(cr, view.zoom, view.zoom);
  cairo_set_source_surface(cr, view.modules, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  ScheduleReport(view);
  return TRUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  Close(*static_cast<SheetView*>(data));
  return TRUE;
}

// The arrows a step, Page Up and Down a page, Home and End the ends.
bool ScrollWithKey(SheetView& view, guint key, bool control) {
  GtkScrolledWindow* scroller = GTK_SCROLLED_WINDOW(view.scroller);
  GtkAdjustment* across = gtk_scrolled_window_get_hadjustment(scroller);
  GtkAdjustment* down = gtk_scrolled_window_get_vadjustment(scroller);
  GtkAdjustment* moved = down;
  double by = 0;
  switch (key) {
    case GDK_KEY_Left: moved = across; by = -gtk_adjustment_get_step_increment(across); break;
    case GDK_KEY_Right: moved = across; by = gtk_adjustment_get_step_increment(across); break;
    case GDK_KEY_Up: by = -gtk_adjustment_get_step_increment(down); break;
    case GDK_KEY_Down: by = gtk_adjustment_get_step_increment(down); break;
    case GDK_KEY_Page_Up: by = -gtk_adjustment_get_page_increment(down); break;
    case GDK_KEY_Page_Down: by = gtk_adjustment_get_page_increment(down); break;
    case GDK_KEY_Home: moved = control ? down : across; by = -gtk_adjustment_get_upper(moved); break;
    case GDK_KEY_End: moved = control ? down : across; by = gtk_adjustment_get_upper(moved); break;
    default: return false;
  }
  gtk_adjustment_set_value(moved, gtk_adjustment_get_value(moved) + by);
  ScheduleReport(view);
  return true;
}

void SaveCopy(SheetView& view);

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  SheetView& view = *static_cast<SheetView*>(data);
  const bool control = (event->state & GDK_CONTROL_MASK) != 0;
  switch (event->keyval) {
    case GDK_KEY_Return: case GDK_KEY_KP_Enter:
      // A focused button of the line below takes its own Enter.
      if (GTK_IS_BUTTON(gtk_window_get_focus(GTK_WINDOW(view.window)))) return FALSE;
      Close(view);
      return TRUE;
    case GDK_KEY_Escape: case GDK_KEY_q:
      Close(view);
      return TRUE;
    case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_KP_Add:
      if (!control) return FALSE;
      SetZoom(view, view.zoom + 1);
      return TRUE;
    case GDK_KEY_minus: case GDK_KEY_KP_Subtract:
      if (!control) return FALSE;
      SetZoom(view, view.zoom - 1);
      return TRUE;
    case GDK_KEY_0: case GDK_KEY_KP_0:
      if (!control) return FALSE;
      SetZoom(view, view.openingZoom);
      return TRUE;
    case GDK_KEY_s: case GDK_KEY_S:
      if (!control) return FALSE;
      SaveCopy(view);
      return TRUE;
    default:
      return ScrollWithKey(view, event->keyval, control) ? TRUE : FALSE;
  }
}

// The wheel with Ctrl zooms; without, the scrolled window scrolls.
gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  SheetView& view = *static_cast<SheetView*>(data);
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  double dy = 0;
  if (event->direction == GDK_SCROLL_UP) dy = -1;
  else if (event->direction == GDK_SCROLL_DOWN) dy = 1;
  else if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
  if (dy < 0) SetZoom(view, view.zoom + 1);
  if (dy > 0) SetZoom(view, view.zoom - 1);
  return TRUE;
}

void OnPinchBegin(GtkGesture*, GdkEventSequence*, gpointer data) {
  SheetView& view = *static_cast<SheetView*>(data);
  view.pinchZoom = view.zoom;
}

void OnPinch(GtkGestureZoom*, gdouble scale, gpointer data) {
  SheetView& view = *static_cast<SheetView*>(data);
  SetZoom(view, static_cast<int>(std::lround(view.pinchZoom * scale)));
}

// The folder the sheet was written to, in the desktop's file manager.
void OnOpenFolder(GtkButton*, gpointer data) {
  SheetView& view = *static_cast<SheetView*>(data);
  gchar* folder = g_path_get_dirname(view.sheet->path);
  gchar* uri = g_filename_to_uri(folder, nullptr, nullptr);
  GError* error = nullptr;
  if (uri == nullptr || !gtk_show_uri_on_window(GTK_WINDOW(view.window), uri, GDK_CURRENT_TIME, &error)) {
    const std::string text =
        std::string("The folder ") + folder + " could not be opened" + (error ? std::string(": ") + error->message : "");
    RunMessageBoxWindow(nullptr, text.c_str(), "Brelvo", 0x30);
  }
  if (error != nullptr) g_error_free(error);
  g_free(uri);
  g_free(folder);
}

void OnSaveCopy(GtkButton*, gpointer data) { SaveCopy(*static_cast<SheetView*>(data)); }

}  // namespace

// Writes the sheet as a PNG file made new beside target, then put in its
// place: never through a link found there, never half written under its name.
int WriteSheetCopy(const ShownSheet& sheet, const char* target, std::string& why);

namespace {

void SaveCopy(SheetView& view) {
  GtkWidget* chooser = gtk_file_chooser_dialog_new("Save a Copy of the Sheet", GTK_WINDOW(view.window),
                                                   GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
                                                   "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  gchar* folder = g_path_get_dirname(view.sheet->path);
  gchar* name = g_path_get_basename(view.sheet->path);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder);
  const std::string copyName = std::string("copy of ") + name;
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), copyName.c_str());
  g_free(name);
  g_free(folder);
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    gchar* target = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    std::string why;
    if (target != nullptr && WriteSheetCopy(*view.sheet, target, why) == 0) {
      const std::string text = std::string("The copy could not be saved to ") + target + ": " + why;
      RunMessageBoxWindow(nullptr, text.c_str(), "Brelvo", 0x30);
    }
    g_free(target);
  }
  gtk_widget_destroy(chooser);
}

// For tests: where the sheet and the part of it shown are on the screen, the
// zoom, and the folder line.
gboolean Report(gpointer data) {
  SheetView& view = *static_cast<SheetView*>(data);
  view.reportSource = 0;
  const char* path = std::getenv("BRELVO_WIDGET_REPORT");
  GdkWindow* top = gtk_widget_get_window(view.window);
  if (path == nullptr || path[0] == '\0' || top == nullptr) return G_SOURCE_REMOVE;
  int x = 0;
  int y = 0;
  gdk_window_get_origin(top, &x, &y);
  int areaX = 0;
  int areaY = 0;
  gtk_widget_translate_coordinates(view.area, view.window, 0, 0, &areaX, &areaY);
  GtkWidget* port = gtk_bin_get_child(GTK_BIN(view.scroller));
  int portX = 0;
  int portY = 0;
  gtk_widget_translate_coordinates(port, view.window, 0, 0, &portX, &portY);
  const std::string temporary = std::string(path) + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "w");
  if (file == nullptr) return G_SOURCE_REMOVE;
  std::fprintf(file, "picture %d %d %d %d %.6f\n", x + areaX, y + areaY, view.columns * view.zoom,
               view.rows * view.zoom, static_cast<double>(view.zoom) / view.sheet->pixelsPerModule);
  GtkAdjustment* across = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(view.scroller));
  GtkAdjustment* down = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view.scroller));
  std::fprintf(file, "scrolled %.0f %.0f %.0f %.0f %.0f %.0f\n", gtk_adjustment_get_value(across),
               gtk_adjustment_get_value(down), gtk_adjustment_get_upper(across), gtk_adjustment_get_page_size(across),
               gtk_adjustment_get_upper(down), gtk_adjustment_get_page_size(down));
  std::fprintf(file, "view %d %d %d %d\nzoom %d\nwritten %s\nend\n", x + portX, y + portY,
               gtk_widget_get_allocated_width(port), gtk_widget_get_allocated_height(port), view.zoom,
               view.sheet->path);
  if (std::fclose(file) == 0) std::rename(temporary.c_str(), path);
  return G_SOURCE_REMOVE;
}

void ScheduleReport(SheetView& view) {
  if (view.reportSource == 0) view.reportSource = g_idle_add_full(G_PRIORITY_LOW, Report, &view, nullptr);
}

// The line under the sheet: where it was written, whole, and what to do with it.
GtkWidget* WrittenLine(SheetView& view) {
  GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(line), 6);
  const std::string text = std::string("Written to ") + view.sheet->path;
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_CHAR);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_widget_set_can_focus(label, FALSE);
  gtk_box_pack_start(GTK_BOX(line), label, TRUE, TRUE, 0);
  GtkWidget* open = gtk_button_new_with_mnemonic("_Open Folder");
  g_signal_connect(open, "clicked", G_CALLBACK(OnOpenFolder), &view);
  GtkWidget* save = gtk_button_new_with_mnemonic("_Save a Copy…");
  g_signal_connect(save, "clicked", G_CALLBACK(OnSaveCopy), &view);
  gtk_box_pack_end(GTK_BOX(line), save, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(line), open, FALSE, FALSE, 0);
  return line;
}

void NameForScreenReaders(SheetView& view) {
  AtkObject* picture = gtk_widget_get_accessible(view.area);
  const std::string name = std::string("Sheet of QR symbols, ") + view.sheet->path;
  atk_object_set_name(picture, name.c_str());
  atk_object_set_description(picture, view.sheet->description);
  atk_object_set_role(picture, ATK_ROLE_IMAGE);
}

void BuildWindow(SheetView& view) {
  view.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(view.window), view.sheet->title);
  gtk_window_set_position(GTK_WINDOW(view.window), GTK_WIN_POS_CENTER);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  view.scroller = gtk_scrolled_window_new(nullptr, nullptr);
  GtkScrolledWindow* scroller = GTK_SCROLLED_WINDOW(view.scroller);
  // Bars beside the sheet, not over it: a screenshot of what is shown holds
  // the sheet alone.
  gtk_scrolled_window_set_overlay_scrolling(scroller, FALSE);
  gtk_scrolled_window_set_propagate_natural_width(scroller, TRUE);
  gtk_scrolled_window_set_propagate_natural_height(scroller, TRUE);
  const GdkRectangle area = WorkArea();
  constexpr int kLineRoom = 80;
  gtk_scrolled_window_set_max_content_width(scroller, area.width * 9 / 10);
  gtk_scrolled_window_set_max_content_height(scroller, area.height * 9 / 10 - kLineRoom);
  view.openingZoom = OpeningZoom(view.columns, view.rows, kLineRoom);
  view.area = gtk_drawing_area_new();
  view.zoom = view.openingZoom;
  gtk_widget_set_size_request(view.area, view.columns * view.zoom, view.rows * view.zoom);
  // A sheet narrower than the line below it stands in the middle.
  gtk_widget_set_halign(view.area, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(view.area, GTK_ALIGN_CENTER);
  gtk_widget_add_events(view.area, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_TOUCH_MASK);
  gtk_container_add(GTK_CONTAINER(view.scroller), view.area);
  // No frame inside the view: what it shows is the sheet alone.
  gtk_viewport_set_shadow_type(GTK_VIEWPORT(gtk_bin_get_child(GTK_BIN(view.scroller))), GTK_SHADOW_NONE);
  gtk_box_pack_start(GTK_BOX(column), view.scroller, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(column), WrittenLine(view), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(view.window), column);
  g_signal_connect(view.area, "draw", G_CALLBACK(OnDraw), &view);
  g_signal_connect(view.area, "scroll-event", G_CALLBACK(OnScroll), &view);
  g_signal_connect(view.window, "delete-event", G_CALLBACK(OnDelete), &view);
  g_signal_connect(view.window, "key-press-event", G_CALLBACK(OnKey), &view);
  NameForScreenReaders(view);
}

}  // namespace

int WriteSheetCopy(const ShownSheet& sheet, const char* target, std::string& why) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(sheet.rgb, GDK_COLORSPACE_RGB, FALSE, 8, sheet.width, sheet.height,
                                               sheet.stride, nullptr, nullptr);
  gchar* bytes = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  const bool encoded = pixbuf != nullptr && gdk_pixbuf_save_to_buffer(pixbuf, &bytes, &length, "png", &error, nullptr);
  if (pixbuf != nullptr) g_object_unref(pixbuf);
  if (!encoded) {
    why = error != nullptr ? error->message : "the picture could not be encoded";
    if (error != nullptr) g_error_free(error);
    return 0;
  }
  const std::string part = std::string(target) + ".part-XXXXXX";
  std::string name = part;
  const int fd = mkstemp(name.data());
  bool written = fd >= 0;
  for (gsize at = 0; written && at < length;) {
    const ssize_t put = write(fd, bytes + at, length - at);
    written = put > 0;
    if (written) at += static_cast<gsize>(put);
  }
  if (fd >= 0 && (fchmod(fd, 0644) != 0 || fsync(fd) != 0 || close(fd) != 0)) written = false;
  g_free(bytes);
  if (!written || std::rename(name.c_str(), target) != 0) {
    why = fd < 0 ? "its folder takes no new file" : "the file could not be written whole";
    if (fd >= 0) unlink(name.c_str());
    return 0;
  }
  return 1;
}

int ShowPictureWindow(const ShownSheet* sheet) {
  if (sheet == nullptr || sheet->rgb == nullptr || sheet->width <= 0 || sheet->height <= 0 ||
      sheet->stride < sheet->width * 3 || gdk_display_get_default() == nullptr)
    return 0;
  // Whole modules only: a sheet that is not made of them is shown pixel by pixel.
  int perModule = std::max(1, sheet->pixelsPerModule);
  if (sheet->width % perModule != 0 || sheet->height % perModule != 0) perModule = 1;
  ShownSheet shown = *sheet;
  shown.pixelsPerModule = perModule;
  SheetView view;
  view.sheet = &shown;
  view.columns = sheet->width / perModule;
  view.rows = sheet->height / perModule;
  view.modules = ModuleSurface(shown, perModule, view.columns, view.rows);
  if (view.modules == nullptr) return 0;
  view.loop = g_main_loop_new(nullptr, FALSE);
  BuildWindow(view);
  GtkGesture* pinch = gtk_gesture_zoom_new(view.area);
  g_signal_connect(pinch, "begin", G_CALLBACK(OnPinchBegin), &view);
  g_signal_connect(pinch, "scale-changed", G_CALLBACK(OnPinch), &view);
  gtk_widget_show_all(view.window);

  g_main_loop_run(view.loop);
  if (view.reportSource != 0) g_source_remove(view.reportSource);
  g_object_unref(pinch);
  gtk_widget_destroy(view.window);
  g_main_loop_unref(view.loop);
  cairo_surface_destroy(view.modules);
  DrainGtkEvents();
  return 1;
}
