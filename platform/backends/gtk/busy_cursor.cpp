// While the dialog takes one input for longer than a tenth of a second (a
// step of a large picture), the pointer over it says that it is busy. The step
// holds the GTK thread meanwhile, so a watcher thread with an X connection of
// its own sets the cursor when the time is up, and puts the window's own back
// before the input's handling returns. On X11 only: a Wayland client cannot
// change its cursor from another thread.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "gtk_views.h"

#include <gdk/gdkx.h>

namespace {

constexpr auto kBusyAfter = std::chrono::milliseconds(100);

class BusyWatcher {
 public:
  ~BusyWatcher() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (display_ != nullptr) {
      XFreeCursor(display_, busy_);
      XCloseDisplay(display_);
    }
  }

  // The input begins: the window shows busy once the time is up, until Done.
  void Begin(Window window, Cursor own) {
    if (!Started()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = window;
    own_ = own;
    armed_ = true;
    deadline_ = std::chrono::steady_clock::now() + kBusyAfter;
    wake_.notify_all();
  }

  // The input has been handled: the window's own cursor again if it showed busy.
  void Done() {
    if (display_ == nullptr) return;
    std::unique_lock<std::mutex> lock(mutex_);
    armed_ = false;
    if (!shown_) return;
    restoring_ = true;
    wake_.notify_all();
    wake_.wait(lock, [this] { return !restoring_; });
  }

 private:
  bool Started() {
    if (display_ != nullptr) return true;
    if (tried_) return false;
    tried_ = true;
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    if (gdkDisplay == nullptr || !GDK_IS_X11_DISPLAY(gdkDisplay)) return false;
    display_ = XOpenDisplay(gdk_display_get_name(gdkDisplay));
    if (display_ == nullptr) return false;
    busy_ = XCreateFontCursor(display_, XC_watch);
    thread_ = std::thread([this] { Watch(); });
    return true;
  }

  void Show(Cursor cursor) {
    if (cursor == None) XUndefineCursor(display_, window_);
    else XDefineCursor(display_, window_, cursor);
    XFlush(display_);
  }

  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      if (restoring_) {
        Show(own_);
        shown_ = false;
        restoring_ = false;
        wake_.notify_all();
        continue;
      }
      if (armed_ && !shown_ && std::chrono::steady_clock::now() >= deadline_) {
        Show(busy_);
        shown_ = true;
        continue;
      }
      if (armed_ && !shown_) wake_.wait_until(lock, deadline_);
      else wake_.wait(lock);
    }
  }

  Display* display_ = nullptr;
  Cursor busy_ = None;
  bool tried_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool armed_ = false;
  bool shown_ = false;
  bool restoring_ = false;
  Window window_ = None;
  Cursor own_ = None;
  std::chrono::steady_clock::time_point deadline_{};
};

BusyWatcher watcher;

}  // namespace

BusyWhileHandling::BusyWhileHandling(const DialogView& dialog) {
  GdkWindow* window = gtk_widget_get_window(dialog.window);
  if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return;
  GdkCursor* own = gdk_window_get_cursor(window);
  watching_ = true;
  watcher.Begin(gdk_x11_window_get_xid(window), own != nullptr ? gdk_x11_cursor_get_xcursor(own) : None);
}

BusyWhileHandling::~BusyWhileHandling() {
  if (watching_) watcher.Done();
}
