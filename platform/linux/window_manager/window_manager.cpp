// The window list, window classes, creation, destruction and synchronous
// messages.
#include "window_manager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "input_state.h"
#include "window_backend.h"

namespace {

// CreateWindowExA copies procedure, cursor and kind from here into each window record, so messages
// are dispatched without another look at the class table.
struct ClassRecord {
  WNDPROC procedure;
  HINSTANCE instance;
  HCURSOR cursor;
  ControlKind kind;
};

// Makes class lookup ignore case: "BUTTON" and "Button" both find the key "button". The step
// through unsigned char matters because std::tolower is undefined for negative values, which a
// plain char above 127 can give. The name must not be null.
std::string LowerName(LPCSTR name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Handles are counters, never addresses, and never reused: a stale handle finds
// no record instead of a freed one.
std::uintptr_t nextHandle = 0x10000;
// Ordered by handle, and handles only grow, so walking the map forwards goes from the oldest
// window to the newest. TopLevelWindowAt depends on this order.
std::map<std::uintptr_t, std::unique_ptr<WindowRecord>> windows;
std::map<std::string, ClassRecord> classes;

// Called at the start of both RegisterClassA and CreateWindowExA, so the built-in names are taken
// before a program can claim one. A non-empty table means the work is done, which holds because
// UnregisterClassA refuses to remove these entries.
void RegisterPredefinedClasses() {
  if (!classes.empty()) return;
  classes["button"] = {ButtonProc, nullptr, nullptr, ControlKind::button};
  classes["edit"] = {EditProc, nullptr, nullptr, ControlKind::edit};
  classes["static"] = {StaticProc, nullptr, nullptr, ControlKind::staticText};
  classes["scrollbar"] = {ScrollBarProc, nullptr, nullptr, ControlKind::scrollBar};
  classes["combobox"] = {ComboBoxProc, nullptr, nullptr, ControlKind::comboBox};
  classes[kDialogClassName] = {DialogWindowProc, nullptr, nullptr, ControlKind::dialog};
}

std::uintptr_t Key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

// Expects a name already in lower case. The list has to match RegisterPredefinedClasses: a class
// added only there could be unregistered like a program's own.
bool IsPredefined(const std::string& name) {
  return name == "button" || name == "edit" || name == "static" || name == "scrollbar" || name == "combobox" ||
         name == kDialogClassName;
}

}  // namespace

// A window marked destroying counts as gone although its record is still in the map. The pointer
// is good only until the window is destroyed, and any message sent may do that, so callers look
// the handle up again after sending one.
WindowRecord* FindWindowRecord(HWND window) {
  const auto found = windows.find(Key(window));
  if (found == windows.end() || found->second->destroying) return nullptr;
  return found->second.get();
}

const WindowRecord* ReadWindowRecord(HWND window) { return FindWindowRecord(window); }

// For a window without WS_CHILD the parent field holds its owner, which gets no notifications,
// hence null.
HWND NotifyParent(const WindowRecord& record) { return (record.style & WS_CHILD) ? record.parent : nullptr; }

// The id is cut to 16 bits and goes in the low word, the code in the high word: id 5 with code 1
// gives wParam 0x00010005. The parent handles it before this returns and may destroy the control,
// so the caller must not rely on record afterwards.
void NotifyCommand(const WindowRecord& record, WORD code) {
  const HWND parent = NotifyParent(record);
  if (parent == nullptr) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(record.id), code),
               reinterpret_cast<LPARAM>(record.handle));
}

void ScreenSize(int* width, int* height) {
  if (ActiveWindowBackend().screenSize(width, height) && *width > 0 && *height > 0) return;
  *width = kVirtualScreenWidth;
  *height = kVirtualScreenHeight;
}

namespace {

// A shown back end knows where a top-level window really is; the record keeps
// where the window manager put it.
bool RealPlace(const WindowRecord& record, RECT* outer, POINT* clientOrigin) {
  return ActiveWindowBackend().windowPlace(record.handle, outer, clientOrigin) != 0;
}

}  // namespace

// A child's rectangle is relative to its parent's client area, so the offsets are summed up the
// chain. With a captionless top-level window at (100, 50) that the back end cannot place, a child
// at (10, 20) and its own child at (5, 5), the innermost origin is (115, 75). A parent that is
// gone counts as (0, 0).
POINT ClientOriginOnScreen(const WindowRecord& record) {
  if (!(record.style & WS_CHILD)) {
    RECT outer{};
    POINT real{};
    if (RealPlace(record, &outer, &real)) return real;
    POINT origin{record.rect.left, record.rect.top};
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a
    // window with only a border gets no caption offset.
    if ((record.style & WS_CAPTION) == WS_CAPTION) {
      origin.x += kFrameWidth;
      origin.y += kFrameWidth + kCaptionHeight;
    }
    return origin;
  }
  const WindowRecord* parent = FindWindowRecord(record.parent);
  const POINT base = parent ? ClientOriginOnScreen(*parent) : POINT{0, 0};
  return POINT{base.x + record.rect.left, base.y + record.rect.top};
}

RECT ScreenRect(const WindowRecord& record) {
  if (!(record.style & WS_CHILD)) {
    RECT outer{};
    POINT origin{};
    return RealPlace(record, &outer, &origin) ? outer : record.rect;
  }
  // A child has no frame of its own here: its outer rectangle starts at its client origin and only
  // the size comes from the record.
  const POINT origin = ClientOriginOnScreen(record);
  return RECT{origin.x, origin.y, origin.x + (record.rect.right - record.rect.left),
              origin.y + (record.rect.bottom - record.rect.top)};
}

// One hidden or disabled ancestor is enough to make a window unreachable. The walk succeeds only
// at a top-level window; a chain that breaks at a parent already gone gives false.
bool IsWindowReachable(const WindowRecord& record) {
  const WindowRecord* at = &record;
  while (at != nullptr) {
    if (!(at->style & WS_VISIBLE) || (at->style & WS_DISABLED)) return false;
    if (!(at->style & WS_CHILD)) return true;
    at = FindWindowRecord(at->parent);
  }
  return false;
}

HWND TopLevelWindowAt(POINT screen) {
  // Goes backwards, from the highest handle down, so where windows overlap the newest one wins.
  // Disabled windows are returned too; IsWindowReachable is the test that rules them out.
  for (auto at = windows.rbegin(); at != windows.rend(); ++at) {
    const WindowRecord& record = *at->second;
    if (record.destroying || (record.style & WS_CHILD) || !(record.style & WS_VISIBLE)) continue;
    const RECT place = ScreenRect(record);
    if (PtInRect(&place, screen)) return record.handle;
  }
  return nullptr;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  RegisterPredefinedClasses();
  if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
      IS_INTRESOURCE(windowClass->lpszClassName) || windowClass->lpszClassName[0] == '\0')
    return 0;
  const std::string name = LowerName(windowClass->lpszClassName);
  // A name can be registered once, whatever its case, and this also keeps programs from replacing
  // a predefined class.
  if (classes.count(name) != 0) return 0;
  classes[name] = {windowClass->lpfnWndProc, windowClass->hInstance, windowClass->hCursor, ControlKind::none};
  return static_cast<ATOM>(0xC000 + classes.size());
}

// The instance is ignored, since classes are keyed by name alone. A class stays while any window
// record in the map still carries its name.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  if (className == nullptr || IS_INTRESOURCE(className)) return FALSE;
  const std::string name = LowerName(className);
  if (IsPredefined(name)) return FALSE;
  for (const auto& [key, record] : windows)
    if (record->className == name) return FALSE;  // still in use
  return classes.erase(name) != 0 ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  RegisterPredefinedClasses();
  if (className == nullptr || IS_INTRESOURCE(className)) return nullptr;
  const std::string name = LowerName(className);
  const auto found = classes.find(name);
  if (found == classes.end()) return nullptr;
  // A child must have a live parent. A top-level window may have no owner, but one that is given
  // must be live as well.
  if ((style & WS_CHILD) && FindWindowRecord(parent) == nullptr) return nullptr;
  if (!(style & WS_CHILD) && parent != nullptr && FindWindowRecord(parent) == nullptr) return nullptr;

  // CW_USEDEFAULT is the smallest int, so it has to be replaced before the rectangle is computed
  // from x + width and y + height.
  if (x == CW_USEDEFAULT) x = 0;
  if (y == CW_USEDEFAULT) y = 0;
  if (width == CW_USEDEFAULT || width < 0) width = 0;
  if (height == CW_USEDEFAULT || height < 0) height = 0;

  auto record = std::make_unique<WindowRecord>();
  record->handle = reinterpret_cast<HWND>(nextHandle);
  nextHandle += 0x10;
  record->parent = parent;  // for a top-level window: its owner
  record->procedure = found->second.procedure;
  record->kind = found->second.kind;
  record->instance = instance;
  record->classCursor = found->second.cursor;
  record->className = name;
  record->text = windowName ? windowName : "";
  record->style = style;
  record->exStyle = exStyle;
  // For a child the menu argument carries the control id, as in Win32; a top-level window gets id
  // 0.
  record->id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<std::intptr_t>(menu)) : 0;
  // The masked style is 1 for a simple combo box, 2 for a drop-down and 3 for a drop-down list, so
  // only a simple one keeps the height it was given.
  if (record->kind == ControlKind::comboBox && (style & CBS_DROPDOWNLIST) >= 2) {  // drop-down kinds
    // The height given is that of the dropped-down list, which never opens
    // here; the closed box is one line of the dialog font high.
    height = kComboClosedHeight;
  }
  record->rect = RECT{x, y, x + width, y + height};
  // An owner-drawn control without its surface could not show what it draws:
  // like a window the system has no memory for, it is not made at all.
  if (record->kind == ControlKind::staticText && (style & SS_TYPEMASK) == SS_OWNERDRAW &&
      !CreateDrawSurface(*record)) {
    // The record is not in the map yet and neither the back end nor the parent knows the handle,
    // so nothing else has to be undone. The handle number is simply skipped.
    ReleaseDrawSurface(*record);
    return nullptr;
  }
  const HWND handle = record->handle;
  // The record must be in the map before the back end is told and WM_CREATE is sent, because
  // SendMessageA finds the procedure through it.
  windows[Key(handle)] = std::move(record);
  if (style & WS_CHILD) FindWindowRecord(parent)->children.push_back(handle);

  ActiveWindowBackend().windowCreated(handle);
  // The structure lists height before width and y before x. These are the adjusted values, so a
  // drop-down combo box sees its closed height here.
  CREATESTRUCTA create{param,  instance, menu,  parent,     height,        width,
                       y,      x,        static_cast<LONG>(style), windowName, className, exStyle};
  // Only -1 refuses the creation. The window is already linked to its parent and known to the back
  // end by now, so it is taken down the full way, with WM_DESTROY and WM_NCDESTROY.
  if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  // The procedure may have destroyed the window during WM_CREATE without returning -1; the caller
  // then gets null rather than a dead handle.
  return FindWindowRecord(handle) ? handle : nullptr;
}

// Sends WM_DESTROY to the window first, then destroys its children and owned windows, then sends
// WM_NCDESTROY and removes the record. Each of these steps can run a window procedure that
// destroys this same window, so the record is looked up again after each and a null ends the work
// with TRUE.
BOOL DestroyWindow(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return FALSE;
  ForgetInputOf(window);
  SendMessageA(window, WM_DESTROY, 0, 0);
  record = FindWindowRecord(window);
  if (record == nullptr) return TRUE;  // destroyed from inside WM_DESTROY
  // A copy, because each destroyed child removes itself from the parent's own list, which would
  // upset a loop over it.
  const std::vector<HWND> children = record->children;
  for (const HWND child : children) DestroyWindow(child);
  // Owned top-level windows go with their owner.
  std::vector<HWND> owned;
  // Handles are gathered first and destroyed afterwards, since DestroyWindow erases from the map
  // being walked.
  for (const auto& [key, other] : windows)
    if (!(other->style & WS_CHILD) && other->parent == window && !other->destroying) owned.push_back(other->handle);
  for (const HWND child : owned) DestroyWindow(child);

  record = FindWindowRecord(window);
  if (record == nullptr) return TRUE;
  SendMessageA(window, WM_NCDESTROY, 0, 0);
  record = FindWindowRecord(window);
  if (record == nullptr) return TRUE;
  // Must come after WM_NCDESTROY: once set, FindWindowRecord returns null and SendMessageA would
  // drop the message. From here on the handle is no window to the back end or any other caller.
  record->destroying = true;
  ReleaseDrawSurface(*record);
  // Only a child is in its parent's list; an owner does not list its owned windows. A parent
  // already gone needs no unlinking.
  if (WindowRecord* parent = FindWindowRecord(record->parent); parent && (record->style & WS_CHILD)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  }
  ActiveWindowBackend().windowDestroyed(window);
  windows.erase(Key(window));
  return TRUE;
}

BOOL IsWindow(HWND window) { return FindWindowRecord(window) != nullptr ? TRUE : FALSE; }

// Calls the procedure directly, so the handler has finished when this returns. The record is not
// touched after the call, as the handler may have destroyed it. A dead handle gives 0, the same as
// a handler that answers 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) {
    // WM_NCDESTROY still reaches a window whose record is being removed.
    return 0;
  }
  const WNDPROC procedure = record->procedure;
  return procedure(window, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  switch (message) {
    case WM_SETTEXT:
      record->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      ActiveWindowBackend().windowChanged(window);
      return TRUE;
    case WM_GETTEXT: {
      // A zero size has to be turned away here, since wParam - 1 below would wrap round to a huge
      // count.
      if (wParam == 0 || lParam == 0) return 0;
      char* buffer = reinterpret_cast<char*>(lParam);
      // wParam counts the terminating zero: with "hello" and a size of 4, three characters and the
      // zero are written and 3 is returned.
      const std::size_t count = std::min<std::size_t>(record->text.size(), wParam - 1);
      std::memcpy(buffer, record->text.data(), count);
      buffer[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(record->text.size());
    case WM_SETCURSOR: {
      // The parent has the first say, then the class cursor.
      if (const HWND parent = NotifyParent(*record); parent != nullptr)
        if (SendMessageA(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // The parent's handler may have destroyed this window, so the earlier pointer cannot be used
      // for the class cursor.
      record = FindWindowRecord(window);
      if (record == nullptr) return FALSE;
      ChangeCursor(record->classCursor ? record->classCursor : ArrowCursor());
      return TRUE;
    }
    case WM_MOUSEWHEEL:
      // Unhandled wheel turns travel up to the parent.
      if (const HWND parent = NotifyParent(*record); parent != nullptr)
        return SendMessageA(parent, message, wParam, lParam);
      // The climb ends at a window without WS_CHILD; its owner is not asked.
      return 0;
    // Closing destroys the window by default, so a procedure that wants to stay open must handle
    // WM_CLOSE itself and not pass it on.
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return 0;
  }
}

// For a top-level window this is its owner, unlike NotifyParent, which gives null there.
HWND GetParent(HWND window) {
  const WindowRecord* record = FindWindowRecord(window);
  return record ? record->parent : nullptr;
}

int GetDlgCtrlID(HWND window) {
  const WindowRecord* record = FindWindowRecord(window);
  return record && (record->style & WS_CHILD) ? record->id : 0;
}

// Goes through WM_SETTEXT so that the window's own procedure can react to the new text. Null text
// is sent as an empty string, and the result is whatever the procedure answers.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
  if (FindWindowRecord(window) == nullptr) return FALSE;
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Emptied first, so the caller has a terminated string even when the handle is dead or the
  // procedure leaves the buffer alone.
  buffer[0] = '\0';
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) { return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0)); }

// Returns 0 for a dead handle or an unknown index, which cannot be told from a stored 0.
LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  switch (index) {
    case GWLP_ID: return record->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(record->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(record->exStyle);
    case GWLP_USERDATA: return record->userData;
    default: return 0;
  }
}

// Returns the value that was replaced, so 0 can also mean that the old value was 0.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) return 0;
  LONG_PTR previous = 0;
  switch (index) {
    case GWLP_ID:
      previous = record->id;
      record->id = static_cast<int>(value);
      break;
    case GWLP_USERDATA:
      previous = record->userData;
      record->userData = value;
      break;
    // The styles can be read through GetWindowLongPtrA but not changed here: GWL_STYLE and
    // GWL_EXSTYLE end up in this branch and leave the record as it was.
    default:
      return 0;
  }
  return previous;
}
