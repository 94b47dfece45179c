// MessageBoxA on a display: a modal window with the box's icon, its text and
// an OK button, over the dialog that owns it.
#include "gtk_views.h"

namespace {

// Lives on the stack of RunMessageBoxWindow. The signal handlers get its address as their data, so
// the window must be destroyed before that function returns.
struct BoxRun {
  GMainLoop* loop;
  int answer;
};

// The text as UTF-8: as given when it is UTF-8 already, else read in the code
// page of the original's Japanese system, else byte for byte as Latin-1.
gchar* DisplayText(LPCSTR text) {
  // Each path returns a newly allocated string, also for null, so the caller releases the result
  // with g_free without asking which path was taken.
  if (text == nullptr) return g_strdup("");
  if (g_utf8_validate(text, -1, nullptr)) return g_strdup(text);
  if (gchar* converted = g_convert(text, -1, "UTF-8", "CP932", nullptr, nullptr, nullptr); converted != nullptr)
    return converted;
  return g_convert(text, -1, "UTF-8", "ISO-8859-1", nullptr, nullptr, nullptr);
}

const char* IconName(UINT type) {
  // The icon is one value within the masked bits, not a set of flags: MB_ICONEXCLAMATION (0x30)
  // contains the bit of MB_ICONHAND (0x10), so the whole masked value has to be compared.
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return "dialog-error";
    case MB_ICONEXCLAMATION: return "dialog-warning";
    case MB_ICONASTERISK: return "dialog-information";
    case 0x20: return "dialog-question";
    default: return nullptr;
  }
}

// Stores the answer before stopping the loop, because RunMessageBoxWindow reads it once
// g_main_loop_run returns.
void Answer(BoxRun& run, int answer) {
  run.answer = answer;
  if (g_main_loop_is_running(run.loop)) g_main_loop_quit(run.loop);
}

void OnOk(GtkButton*, gpointer data) { Answer(*static_cast<BoxRun*>(data), IDOK); }

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  Answer(*static_cast<BoxRun*>(data), IDOK);
  // TRUE keeps GTK from destroying the window itself; RunMessageBoxWindow does that after the loop
  // has ended.
  return TRUE;
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  // Other keys go on to GTK, so Enter reaches the default button and is answered through OnOk.
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  Answer(*static_cast<BoxRun*>(data), IDOK);
  return TRUE;
}

// The owner may be a control, so this climbs the parents to the first dialog that is mapped. Null,
// when there is none, makes the box centre on the screen.
GtkWindow* OwnerWindow(HWND owner) {
  for (HWND at = owner; at != nullptr; at = GetParent(at))
    if (const DialogView* view = FindDialogView(at); view != nullptr && gtk_widget_get_mapped(view->window))
      return GTK_WINDOW(view->window);
  return nullptr;
}

}  // namespace

int RunMessageBoxWindow(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  BoxRun run{g_main_loop_new(nullptr, FALSE), IDOK};
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gchar* title = DisplayText(caption);
  gchar* body = DisplayText(text);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  if (GtkWindow* parent = OwnerWindow(owner); parent != nullptr) {
    gtk_window_set_transient_for(GTK_WINDOW(window), parent);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
  } else {
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  }

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(column), 12);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  if (const char* icon = IconName(type); icon != nullptr)
    gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG), FALSE, FALSE, 0);
  GtkWidget* label = gtk_label_new(body);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(column), row, TRUE, TRUE, 0);
  // The platform's boxes have one button: OK (MB_OK).
  GtkWidget* ok = gtk_button_new_with_label("OK");
  gtk_widget_set_halign(ok, GTK_ALIGN_END);
  gtk_box_pack_start(GTK_BOX(column), ok, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  g_signal_connect(ok, "clicked", G_CALLBACK(OnOk), &run);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), &run);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), &run);
  gtk_widget_set_can_default(ok, TRUE);
  gtk_widget_show_all(window);
  gtk_widget_grab_default(ok);
  gtk_widget_grab_focus(ok);
  ReportMessageBox(body);

  g_main_loop_run(run.loop);
  gtk_widget_destroy(window);
  g_main_loop_unref(run.loop);
  g_free(title);
  g_free(body);
  DrainGtkEvents();
  return run.answer;
}
