// The dialog font: its base units measured the way the original system takes
// them, and the CSS that draws every widget in it at exactly its rectangle.
#include <string>

#include "gtk_views.h"

namespace {

GtkCssProvider* installed = nullptr;

}  // namespace

int MeasureBaseUnits(const char* fontName, int pointSize, int* baseX, int* baseY) {
  PangoContext* context = gdk_pango_context_get();
  if (context == nullptr) return 0;
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, fontName);
  pango_font_description_set_size(font, pointSize * PANGO_SCALE);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, font);
  // The average width of the 52 letters, rounded, and the height of a line.
  pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  pango_font_description_free(font);
  g_object_unref(context);
  *baseX = (width / 26 + 1) / 2;
  *baseY = height;
  return *baseX > 0 && *baseY > 0 ? 1 : 0;
}

void InstallDialogStyle(const char* fontName, int pointSize) {
  // The theme's minimum sizes would override the rectangles; above the
  // application's priority and only inside our dialogs, they give way.
  // Check boxes and radio buttons: the theme's indicator, but not the margins
  // and label padding that the original controls do not have; a small gap
  // between the box and its text stays.
  // Edit controls: the frame drawn inside the box (an inset shadow takes no
  // room) and a small margin, which a text as wide as the box gives up (see
  // FitEditText), so the text area is the whole box when it must be. A
  // read-only box has the window's colour and no caret.
  const std::string frame = std::to_string(kEditFrame) + "px";
  const std::string margin = std::to_string(kEditMargin) + "px";
  const std::string css =
      std::string("#brelvo-dialog, #brelvo-dialog * { font-family: \"") + fontName +
      "\"; font-size: " + std::to_string(pointSize) +
      "pt; }\n"
      "#brelvo-dialog button, #brelvo-dialog entry, #brelvo-dialog combobox button {"
      " min-height: 0; min-width: 0; padding-top: 0; padding-bottom: 0; }\n"
      "#brelvo-dialog entry, #brelvo-dialog entry:focus, #brelvo-dialog entry:backdrop {"
      " border-width: 0; padding-left: " + margin + "; padding-right: " + margin +
      "; box-shadow: inset 0 0 0 " + frame + " mix(@theme_fg_color, @theme_bg_color, 0.7); }\n"
      "#brelvo-dialog entry:focus:not(.brelvo-read-only) { box-shadow: inset 0 0 0 " + frame +
      " @theme_selected_bg_color; }\n"
      "#brelvo-dialog entry.brelvo-tight { padding-left: 0; padding-right: 0; }\n"
      "#brelvo-dialog entry.brelvo-read-only { background-color: @theme_bg_color; caret-color: transparent; }\n"
      "#brelvo-dialog radio, #brelvo-dialog check { margin: 0 3px 0 0; }\n"
      "#brelvo-dialog checkbutton, #brelvo-dialog radiobutton { padding: 0; }\n"
      "#brelvo-dialog checkbutton label, #brelvo-dialog radiobutton label { padding: 0; margin: 0; }\n"
      // A bar with the keyboard's focus shows it in its thumb.
      "#brelvo-dialog scrollbar:focus slider { background-color: @theme_selected_bg_color; }\n";
  GdkScreen* screen = gdk_screen_get_default();
  if (installed != nullptr) gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(installed));
  else installed = gtk_css_provider_new();
  gtk_css_provider_load_from_data(installed, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(installed),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}
