// The export after OK: the temporary JPEG file to a sheet of symbols on the
// clipboard and the host's command.
#pragma once

#include "win32.h"

// The message box texts of the run, as the user sees them. The failure box is
// Japanese text: it goes to the wide-character box, since narrow bytes show as
// the system's code page reads them, which is garbage on most of them.
constexpr wchar_t kExportFailureText[] = L"なんか失敗";
constexpr wchar_t kExportFailureCaption[] = L"Brelvo";
constexpr char kTimingFormat[] = "time:%u tick:%u";
constexpr char kTimingCaption[] = "time";

// Runs the export with the current settings and hands the sheet to hostWindow.
// Every way out releases what the run holds; a failed symbol shows the failure
// box (owned by hostWindow), a clipboard that stays busy says so where the
// host cannot (ShowRunEndMessage), and Shift held shows the encoding time
// before the hand-off.
void ExportRun(HWND hostWindow);
