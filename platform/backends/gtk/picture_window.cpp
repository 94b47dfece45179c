// A picture shown in a window of its own, scaled to fit the screen with every
// pixel a sharp square (or, for a picture larger than the screen, the nearest
// pixel), until the user closes it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gtk_views.h"

namespace {

// Shows a copy of the caller's pixels in a window and blocks in a nested GLib main loop until the
// user closes it. ShowPictureWindow converts the pixels to a cairo surface, picks the scale,
// connects the signal handlers and runs the loop. The handlers share one PictureRun on its stack,
// by raw pointer. Closing only stops the loop; the window, loop and surface are released after it
// returns. When the report variable is set, the first draw also queues a one-time report of the
// picture's place.
struct PictureRun {
  GMainLoop* loop;
  cairo_surface_t* image;
  double scale;
};

void Close(PictureRun& run) {
  // A further close request after the loop was told to quit finds it not running and does nothing.
  if (g_main_loop_is_running(run.loop)) g_main_loop_quit(run.loop);
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  const PictureRun& run = *static_cast<PictureRun*>(data);
  // The scale has to be set before the source: cairo fixes a pattern to the user space in force
  // when it becomes the source.
  cairo_scale(cr, run.scale, run.scale);
  cairo_set_source_surface(cr, run.image, 0, 0);
  // The filter belongs to the pattern that the line above has just created, so it is set again on
  // each draw.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  return TRUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  Close(*static_cast<PictureRun*>(data));
  // TRUE keeps GTK's default handler from destroying the window, which ShowPictureWindow does
  // itself once the loop has ended.
  return TRUE;
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  switch (event->keyval) {
    case GDK_KEY_Escape: case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_q:
      Close(*static_cast<PictureRun*>(data));
      return TRUE;
    default:
      return FALSE;
  }
}

// For tests: where the picture is on the screen and at what scale.
gboolean Report(gpointer data) {
  GtkWidget* area = static_cast<GtkWidget*>(data);
  const char* path = std::getenv("BRELVO_WIDGET_REPORT");
  GdkWindow* window = gtk_widget_get_window(area);
  if (path == nullptr || path[0] == '\0' || window == nullptr) return G_SOURCE_REMOVE;
  int x = 0;
  int y = 0;
  gdk_window_get_origin(window, &x, &y);
  GtkAllocation allocation{};
  gtk_widget_get_allocation(area, &allocation);
  // A widget without a GdkWindow of its own returns its parent's, so the origin found above lacks
  // the widget's offset inside it.
  if (!gtk_widget_get_has_window(area)) {
    x += allocation.x;
    y += allocation.y;
  }
  const PictureRun* run = static_cast<const PictureRun*>(g_object_get_data(G_OBJECT(area), "brelvo-run"));
  // Written under a second name and renamed only after a successful close, so a reader of path
  // never meets a half-written report.
  const std::string temporary = std::string(path) + ".part";
  if (std::FILE* file = std::fopen(temporary.c_str(), "w"); file != nullptr) {
    std::fprintf(file, "picture %d %d %d %d %.6f\nend\n", x, y, allocation.width, allocation.height,
                 run != nullptr ? run->scale : 0.0);
    if (std::fclose(file) == 0) std::rename(temporary.c_str(), path);
  }
  return G_SOURCE_REMOVE;
}

gboolean AfterDraw(GtkWidget* area, cairo_t*, gpointer) {
  // The area serves as its own non-null marker, so later redraws queue no second report.
  if (!g_object_get_data(G_OBJECT(area), "brelvo-reported")) {
    g_object_set_data(G_OBJECT(area), "brelvo-reported", area);
    g_idle_add_full(G_PRIORITY_LOW, Report, area, nullptr);
  }
  return FALSE;
}

// The largest whole number of screen pixels per picture pixel that fits in
// nine tenths of the screen, or less than one for a picture larger than that.
double FitScale(int width, int height) {
  int screenWidth = 0;
  int screenHeight = 0;
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Some displays name no primary monitor; the first one is then used, and without any monitor the
  // 1024 x 768 default below holds.
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 1024, 768};
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  screenWidth = area.width * 9 / 10;
  screenHeight = area.height * 9 / 10;
  // With a work area of 1920 x 1080 the limits are 1728 x 972; a 320 x 200 picture gives min(5.4,
  // 4.86), so the scale is 4 and the area 1280 x 800.
  const double fit = std::min(static_cast<double>(screenWidth) / width, static_cast<double>(screenHeight) / height);
  return fit >= 1.0 ? std::floor(fit) : fit;
}

}  // namespace

int ShowPictureWindow(const unsigned char* rgb, int width, int height, int stride, const char* title) {
  if (rgb == nullptr || width <= 0 || height <= 0 || stride < width * 3 || gdk_display_get_default() == nullptr)
    return 0;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    // On failure cairo returns an error surface rather than null, and it is still released.
    cairo_surface_destroy(image);
    return 0;
  }
  cairo_surface_flush(image);
  unsigned char* pixels = cairo_image_surface_get_data(image);
  const int imageStride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < height; ++y) {
    const unsigned char* from = rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    // Both strides count bytes and may include padding, so each row is located from its start
    // instead of running on from the last.
    auto* to = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(imageStride));
    for (int x = 0; x < width; ++x)
      to[x] = static_cast<std::uint32_t>(from[3 * x]) << 16 | static_cast<std::uint32_t>(from[3 * x + 1]) << 8 |
              from[3 * x + 2];
  }
  cairo_surface_mark_dirty(image);

  PictureRun run{g_main_loop_new(nullptr, FALSE), image, FitScale(width, height)};
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title != nullptr ? title : "");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* area = gtk_drawing_area_new();
  g_object_set_data(G_OBJECT(area), "brelvo-run", &run);
  // A very flat picture could round to zero: 10000 x 2 at scale 0.1728 has a height of 0.35, which
  // is raised to 1.
  gtk_widget_set_size_request(area, std::max(1, static_cast<int>(std::lround(width * run.scale))),
                              std::max(1, static_cast<int>(std::lround(height * run.scale))));
  gtk_container_add(GTK_CONTAINER(window), area);
  // The report is scheduled first: the drawing itself ends the signal.
  g_signal_connect(area, "draw", G_CALLBACK(AfterDraw), nullptr);
  g_signal_connect(area, "draw", G_CALLBACK(OnDraw), &run);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), &run);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), &run);
  gtk_widget_show_all(window);

  g_main_loop_run(run.loop);
  gtk_widget_destroy(window);
  g_main_loop_unref(run.loop);
  cairo_surface_destroy(image);
  DrainGtkEvents();
  return 1;
}
