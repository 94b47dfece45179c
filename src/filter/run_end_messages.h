// What a run that made no sheet tells the user, in Japanese and then English,
// under the failure box's caption: the host says nothing of such a run. The
// texts are UTF-8, for MessageBoxUtf8 and ShowRunEndMessage.
#pragma once

constexpr char kRunEndCaption[] = "Brelvo";

// Another thread of the host's process is in a run: the filter's state is its.
constexpr char kRunInProgressText[] =
    "Brelvo はこのプログラムの中でほかの書き出しを実行中です。その書き出しを終えてから、もう一度お試しください。\n\n"
    "Brelvo is already exporting in this program. Finish that export, then try again.";

// Width, height, and the megabytes its buffer takes.
constexpr char kPictureTooLargeFormat[] =
    "この画像（%ld × %ld ピクセル）は Brelvo には大きすぎます。画像を持つための %llu MB のメモリーを確保"
    "できませんでした。画像を小さくしてから、もう一度お試しください。\n\n"
    "This picture (%ld x %ld pixels) is too large for Brelvo: the %llu MB of memory it takes to hold it could not "
    "be had. Make the picture smaller, then try again.";

// The temporary JPEG's path, twice.
constexpr char kJpegNotWrittenFormat[] =
    "Brelvo は JPEG ファイル %s を書き込めなかったため、何も書き出していません。そのフォルダーに書き込みが"
    "できない場合は、brelvo.dll を書き込みのできるフォルダーに置いてください。\n\n"
    "Brelvo could not write its JPEG file %s, so nothing was exported. If that folder is not one you may write "
    "to, put brelvo.dll in one that is.";

constexpr char kClipboardBusyText[] =
    "ほかのプログラムがクリップボードを開いたままのため、シートを渡せませんでした。何も書き出されていません。"
    "もう一度お試しください。\n\n"
    "Another program kept the clipboard open, so the sheet could not be handed over and nothing was exported. "
    "Try again.";
