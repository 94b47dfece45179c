/* The numbers of the filter's resources and of the controls of dialog 104.
   The resource script, the dialog template data, the dialog procedure and the
   host's dialog driver all take them from here; a resource compiler reads this
   file too, so it holds nothing but #define lines. */
#pragma once

#define IDR_VERSION 1
#define IDD_CONFIGURE 104
#define IDR_GRAB_CURSOR 106

/* Controls of dialog 104 besides IDOK and IDCANCEL. IDC_STATIC marks the frames
   and labels that the dialog never addresses. */
#define IDC_STATIC (-1)
#define IDC_SAMPLING_444 1000
#define IDC_SAMPLING_422 1001
#define IDC_SAMPLING_420 1002
#define IDC_QUALITY_BAR 1003
#define IDC_QUALITY_EDIT 1004
#define IDC_VERSION_EDIT 1005
#define IDC_PROTECT 1006
#define IDC_PREVIEW_PANE 1008
#define IDC_PREVIEW_BUTTON 1009
#define IDC_RATIO_1X 1010
#define IDC_RATIO_2X 1011
#define IDC_FILE_SIZE 1012
#define IDC_HORIZONTAL_PAN 1013
#define IDC_VERTICAL_PAN 1014
#define IDC_SMOOTHING_BAR 1015
#define IDC_SMOOTHING_EDIT 1016
#define IDC_GRAYSCALE 1017
#define IDC_PROGRESSIVE 1018
#define IDC_VERSION_BAR 1022
#define IDC_BLOCK_COUNT 1024
#define IDC_LEVEL_LIST 1027
#define IDC_CAPACITY 1028
