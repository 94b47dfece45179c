// The two functions a host calls: the title, and one run of the filter.
#include <cstdio>
#include <cstring>

#include "entry/export_visibility.h"
#include "filter/export_run.h"
#include "filter/run_end_messages.h"
#include "interface/host_interface.h"
#include "res/resource_ids.h"
#include "settings/settings_file.h"
#include "state/filter_state.h"
#include "ui/configure_dialog.h"
#include "win32.h"

namespace {

constexpr char kFilterTitle[] = "Brelvo";
constexpr std::size_t kTitleBufferLength = 20;
static_assert(sizeof kFilterTitle <= kTitleBufferLength);

// A run refused for want of its lock says so: the user would otherwise see the
// filter do nothing at all.
void ShowLockRefusal(HWND hostWindow) {
  // Kept off the stack: the path may be as long as the system allows.
  static char text[kFilterPathLength + sizeof filterState.lockProblem.reason + 160];
  std::snprintf(text, sizeof text,
                "Brelvo cannot take the lock %s: %s. Another run using that folder could mix its options and "
                "JPEG with this one's, so nothing was exported.",
                filterState.lockPath, filterState.lockProblem.reason);
  MessageBoxUtf8(hostWindow, text, kFilterTitle, MB_ICONERROR);
}

// The run ends before its dialog: the box says why, where there is anything
// to say.
void ShowRefusal(HWND hostWindow, RunRefusal refusal, const HostImage* image) {
  if (refusal == RunRefusal::lock) {
    ShowLockRefusal(hostWindow);
  } else if (refusal == RunRefusal::runInProgress) {
    MessageBoxUtf8(hostWindow, kRunInProgressText, kRunEndCaption, MB_ICONERROR);
  } else if (refusal == RunRefusal::pictureTooLarge) {
    char text[sizeof kPictureTooLargeFormat + 80];
    const unsigned long long megabytes =
        (ImageBufferStride(image->width) * static_cast<std::uint64_t>(image->height) + (1u << 20) - 1) >> 20;
    std::snprintf(text, sizeof text, kPictureTooLargeFormat, static_cast<long>(image->width),
                  static_cast<long>(image->height), megabytes, static_cast<long>(image->width),
                  static_cast<long>(image->height), megabytes);
    MessageBoxUtf8(hostWindow, text, kRunEndCaption, MB_ICONERROR);
  }
}

// OK was pressed, but the dialog's compression left no JPEG of this run: the
// filter's folder could not be written.
void ShowJpegNotWritten(HWND hostWindow) {
  static char text[sizeof kJpegNotWrittenFormat + 2 * kFilterPathLength];
  std::snprintf(text, sizeof text, kJpegNotWrittenFormat, filterState.tempJpegPath, filterState.tempJpegPath);
  ShowRunEndMessage(hostWindow, text, kRunEndCaption);
}

}  // namespace

extern "C" {

FILTER_EXPORT std::int32_t WINAPI FilterGetTitle(std::int32_t /*unused*/, char* titleBuffer, std::int32_t* firstOut,
                                                std::int32_t* secondOut) {
  if (titleBuffer != nullptr) std::memcpy(titleBuffer, kFilterTitle, sizeof kFilterTitle);
  if (firstOut != nullptr) *firstOut = 0;
  if (secondOut != nullptr) *secondOut = 10;
  return 1;
}

FILTER_EXPORT std::int32_t WINAPI FilterProc(HWND hostWindow, HostImage* image, std::int32_t /*unused*/,
                                            HostCallbacks* callbacks) {
  // Without a way to fetch the picture's rows there is nothing to compress: the
  // run ends as one whose preview buffer is not available. BeginRun refuses a
  // missing or empty picture itself.
  if (callbacks == nullptr || callbacks->fetchRow == nullptr) return 0;
  RunRefusal refusal = RunRefusal::none;
  if (BeginRun(image, callbacks, &refusal) == 0) {
    ShowRefusal(hostWindow, refusal, image);
    return 0;
  }
  // With the folder's lock held no other run is using the two temporary
  // files: any there were left by a run that was killed.
  if (filterState.runLocked != 0) {
    RemoveFileAt(filterState.tempJpegPath);
    RemoveSettingsLeftover();
  }
  LoadSettings();
  const INT_PTR result = DialogBoxParamA(filterState.moduleHandle, MAKEINTRESOURCEA(IDD_CONFIGURE),
                                         hostWindow, ConfigureDialogProc, 0);
  // Only OK exports. A dialog that could not be shown (-1) has compressed
  // nothing, so a temporary file left by an earlier process must not go out.
  if (result == IDOK) {
    SaveSettings();
    // Only a JPEG that this run's last compression wrote whole goes out: not a
    // file left by another process, nor one cut short or empty.
    if (filterState.runJpegLength > 0) {
      ExportRun(hostWindow);
    } else {
      ShowJpegNotWritten(hostWindow);
    }
  }
  EndRun();
  return 0;
}

}  // extern "C"
