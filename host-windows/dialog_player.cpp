#include "host-windows/dialog_player.h"

#include <cstdio>

#include "host-common/ui_gestures.h"
#include "host-windows/address_space.h"
#include "host-windows/caption_fit.h"
#include "host-windows/host_window.h"
#include "res/resource_ids.h"

namespace {

constexpr wchar_t kDialogClass[] = L"#32770";
constexpr wchar_t kConfigureCaption[] = L"Configure";
// The static control that holds a message box's text.
constexpr int kMessageBoxTextId = 0xFFFF;

struct ThreadDialogs {
  HWND configure = nullptr;
  HWND messageBox = nullptr;
  HWND other = nullptr;  // a window of the filter's that is not a dialog: its wait window
};

BOOL CALLBACK NoteDialog(HWND window, LPARAM context) {
  ThreadDialogs& found = *reinterpret_cast<ThreadDialogs*>(context);
  wchar_t className[32] = {};
  if (GetClassNameW(window, className, 32) == 0 || !IsWindowVisible(window)) return TRUE;
  if (lstrcmpW(className, kDialogClass) != 0) {
    if (lstrcmpW(className, kHostWindowClass) != 0) found.other = window;
    return TRUE;
  }
  wchar_t caption[32] = {};
  GetWindowTextW(window, caption, 32);
  if (lstrcmpW(caption, kConfigureCaption) == 0) {
    found.configure = window;
  } else {
    found.messageBox = window;
  }
  return TRUE;
}

std::wstring ControlText(HWND dialog, int id) {
  wchar_t text[512] = {};
  GetDlgItemTextW(dialog, id, text, 512);
  return text;
}

// Drags the bar's thumb to where its edit shows shown: the notifications that
// the scroll bar sends its dialog while the thumb follows the pointer, is let go
// there, and the scroll ends.
int DragBar(HWND dialog, const UiTarget& bar, int shown, std::string& failure) {
  const HWND control = GetDlgItem(dialog, bar.control);
  if (control == nullptr) {
    failure = Joined({"the dialog has no ", bar.name, " bar"});
    return 0;
  }
  const WORD position = static_cast<WORD>(shown - bar.offset);
  const LPARAM from = reinterpret_cast<LPARAM>(control);
  SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, position), from);
  SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), from);
  SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), from);
  const std::wstring text = ControlText(dialog, bar.edit);
  if (text != std::to_wstring(shown)) {
    failure = Joined({"the ", bar.name, " bar was dragged to ", std::to_string(shown), ", but the dialog shows '",
                      Utf8(text), "'"});
    return 0;
  }
  return 1;
}

int Click(HWND dialog, int id, const char* what, std::string& failure) {
  const HWND button = GetDlgItem(dialog, id);
  if (button == nullptr || !IsWindowEnabled(button)) {
    failure = Joined({"could not click ", what, " in the dialog"});
    return 0;
  }
  SendMessageW(button, BM_CLICK, 0, 0);
  return 1;
}

// Picks a list entry as a user does: the list changes its selection and tells
// its dialog so.
int PickListEntry(HWND dialog, const UiTarget& target, int index, std::string& failure) {
  const HWND list = GetDlgItem(dialog, target.control);
  if (list == nullptr || SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0) != index) {
    failure = Joined({"could not pick ", target.name, " in the dialog"});
    return 0;
  }
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(target.control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  return 1;
}

int ClickTarget(HWND dialog, const UiTarget& button, std::string& failure) {
  return Click(dialog, button.control, button.name, failure);
}

// Each gesture goes to the dialog as the messages its controls send.
constexpr UiGestureDelivery kControlMessages{
    .dragBar = DragBar,
    .click = ClickTarget,
    .pickListEntry = PickListEntry,
};

// Says where the open dialog is on the screen, for whoever watches the run.
void Announce(HWND dialog) {
  RECT frame{};
  GetWindowRect(dialog, &frame);
  std::printf("the dialog is open at %ld,%ld, %ld x %ld pixels\n", frame.left, frame.top, frame.right - frame.left,
              frame.bottom - frame.top);
  ReportCaptionFits(dialog);
}

void Play(DialogPlayer& player, HWND dialog) {
  player.played = true;
  if (player.play == DialogPlay::acceptOnPreview) {
    if (player.crowdAddressSpace && CrowdAddressSpace() == 0) player.failure = "could not take up the address space";
    Click(dialog, IDOK, "OK", player.failure);
    return;
  }
  for (const UiAction& action : player.actions) {
    if (PerformUiAction(dialog, action, kControlMessages, player.failure) == 0) {
      // A script that cannot go on must not leave the run waiting.
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return;
    }
    if (action.kind == UiActionKind::cancel) player.cancelled = true;
  }
}

struct WaitWindowParts {
  std::wstring text;
  HWND cancel = nullptr;
};

BOOL CALLBACK NoteWaitPart(HWND child, LPARAM context) {
  WaitWindowParts& parts = *reinterpret_cast<WaitWindowParts*>(context);
  wchar_t className[16] = {};
  wchar_t text[1024] = {};
  GetClassNameW(child, className, 16);
  GetWindowTextW(child, text, 1024);
  if (lstrcmpiW(className, L"Button") == 0) {
    if (GetDlgCtrlID(child) == IDCANCEL) parts.cancel = child;
  } else if (text[0] != L'\0') {
    if (!parts.text.empty()) parts.text += L" ";
    parts.text += text;
  }
  return TRUE;
}

// Says what the filter's wait window says, once, and presses its Cancel when
// asked to.
void NoteWaitWindow(DialogPlayer& player, HWND window) {
  WaitWindowParts parts;
  EnumChildWindows(window, NoteWaitPart, reinterpret_cast<LPARAM>(&parts));
  if (!player.waitSeen) {
    player.waitSeen = true;
    wchar_t caption[256] = {};
    GetWindowTextW(window, caption, 256);
    wchar_t cancel[64] = {};
    if (parts.cancel != nullptr) GetWindowTextW(parts.cancel, cancel, 64);
    RECT frame{};
    GetWindowRect(window, &frame);
    std::printf("the filter's wait window \"%s\" says \"%s\"%s%s%s\n", Utf8(caption).c_str(),
                Utf8(parts.text).c_str(), parts.cancel != nullptr ? " and offers Cancel (\"" : "",
                parts.cancel != nullptr ? Utf8(cancel).c_str() : "", parts.cancel != nullptr ? "\")" : "");
    std::printf("the wait window is %ld x %ld pixels\n", frame.right - frame.left, frame.bottom - frame.top);
    ReportCaptionFits(window);
  }
  if (player.cancelWait && !player.waitCancelled && parts.cancel != nullptr) {
    player.waitCancelled = true;
    SendMessageW(parts.cancel, BM_CLICK, 0, 0);
  }
}

}  // namespace

void TickDialogPlayer(DialogPlayer& player) {
  ThreadDialogs found;
  EnumThreadWindows(GetCurrentThreadId(), NoteDialog, reinterpret_cast<LPARAM>(&found));
  if (found.other != nullptr) NoteWaitWindow(player, found.other);
  if (found.configure != nullptr && !player.played) {
    // The size feedback is filled in when the preview is drawn.
    if (GetWindowTextLengthW(GetDlgItem(found.configure, IDC_FILE_SIZE)) == 0) return;
    if (!player.announced) {
      player.announced = true;
      Announce(found.configure);
      if (player.announcedEvent != nullptr) SetEvent(player.announcedEvent);
    }
    if (player.playAfter != nullptr && WaitForSingleObject(player.playAfter, 0) != WAIT_OBJECT_0) return;
    if (!player.holdUntil.empty() && GetFileAttributesW(player.holdUntil.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    if (player.play != DialogPlay::person) Play(player, found.configure);
    return;
  }
  if (found.messageBox != nullptr && player.play != DialogPlay::person) {
    player.boxTexts.push_back(ControlText(found.messageBox, kMessageBoxTextId));
    SendMessageW(found.messageBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
}
