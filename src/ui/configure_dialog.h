// The Configure dialog: its procedure and the steps it shares with the preview
// pane.
#pragma once

#include "win32.h"

// Control ids of dialog template 104.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdSampling444 = 1000;
constexpr int kIdSampling422 = 1001;
constexpr int kIdSampling420 = 1002;
constexpr int kIdQualityBar = 1003;
constexpr int kIdQualityEdit = 1004;
constexpr int kIdVersionEdit = 1005;
constexpr int kIdProtect = 1006;
constexpr int kIdPreviewPane = 1008;
constexpr int kIdPreviewButton = 1009;
constexpr int kIdRatio1x = 1010;
constexpr int kIdRatio2x = 1011;
constexpr int kIdFileSize = 1012;
constexpr int kIdHorizontalPan = 1013;
constexpr int kIdVerticalPan = 1014;
constexpr int kIdSmoothingBar = 1015;
constexpr int kIdSmoothingEdit = 1016;
constexpr int kIdGrayscale = 1017;
constexpr int kIdProgressive = 1018;
constexpr int kIdVersionBar = 1022;
constexpr int kIdBlockCount = 1024;
constexpr int kIdLevelList = 1027;
constexpr int kIdCapacity = 1028;

// False from the start of the dialog's initialisation until its first preview
// recomputation; the pane, its fields and the left-button panning wait for it.
extern bool previewReady;

// The dialog procedure: TRUE for a handled message.
INT_PTR CALLBACK ConfigureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Copies the option buttons into the settings: sampling, progressive,
// grayscale, protect.
void ReadOptionControls(HWND dialog);

// Reads the options, compresses and decodes the preview again with the Preview
// button disabled, puts the focus on OK and redraws. Returns TRUE.
BOOL RecomputePreview(HWND dialog);

// Sets a bar control's range from 0 to maximum and its position (mask
// SIF_RANGE | SIF_POS), or its position alone (SIF_POS), and redraws it. Every
// bar of the dialog is set through the one record here.
void SetBar(HWND bar, UINT mask, int maximum, int position);

// Makes the preview pane repaint, which brings the size feedback up to date.
void RedrawPreview(HWND dialog);
