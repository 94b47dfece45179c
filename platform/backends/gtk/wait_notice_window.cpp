// The window a run shows while it waits for another run's lock: what it waits
// for, and Cancel, as on the original system; without it a run started from
// the desktop would stand still with no word.
#include "gtk_views.h"

namespace {

GtkWidget* noticeWindow = nullptr;
bool noticeCancelled = false;

void OnCancel(GtkButton*, gpointer) { noticeCancelled = true; }

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
  noticeCancelled = true;
  return TRUE;
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  noticeCancelled = true;
  return TRUE;
}

}  // namespace

void ShowWaitNotice(const char* text) {
  if (noticeWindow != nullptr) {
    gtk_widget_destroy(noticeWindow);
    noticeWindow = nullptr;
    DrainGtkEvents();
  }
  if (text == nullptr) return;
  noticeCancelled = false;
  noticeWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(noticeWindow), "Brelvo");
  gtk_window_set_resizable(GTK_WINDOW(noticeWindow), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(noticeWindow), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(noticeWindow), GTK_WIN_POS_CENTER);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(column), 12);
  gchar* shown = g_utf8_make_valid(text, -1);
  GtkWidget* label = gtk_label_new(shown);
  g_free(shown);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_box_pack_start(GTK_BOX(column), label, TRUE, TRUE, 0);
  GtkWidget* cancel = gtk_button_new_with_label("Cancel");
  gtk_widget_set_halign(cancel, GTK_ALIGN_END);
  gtk_box_pack_start(GTK_BOX(column), cancel, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(noticeWindow), column);
  g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), nullptr);
  g_signal_connect(noticeWindow, "delete-event", G_CALLBACK(OnDelete), nullptr);
  g_signal_connect(noticeWindow, "key-press-event", G_CALLBACK(OnKey), nullptr);
  gtk_widget_show_all(noticeWindow);
  gtk_widget_grab_focus(cancel);
  DrainGtkEvents();
}

int WaitNoticeCancelled() { return noticeCancelled ? 1 : 0; }
