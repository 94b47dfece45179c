// The reader page's words, in English and in Japanese; the browser's first
// language picks them.
const TEXTS = {
  en: {
    title: "Read a sheet back",
    intro: "Point the camera at a Brelvo sheet: the picture comes back once every symbol is read. Nothing leaves this device.",
    cameraHeading: "Camera",
    liveView: "Live view of the camera",
    choosePhotos: "Choose photos",
    takePhoto: "Take a photo",
    startAgain: "Start again",
    stripHeading: "Symbols",
    resultsHeading: "Picture",
    makerLink: "Make a sheet",
    loading: "Loading the reader…",
    pointCamera: "Point the camera at a sheet.",
    noCamera: "This browser has no camera to give: choose photos of the sheet instead.",
    cameraRefused: "The camera was refused or is missing: choose photos of the sheet instead.",
    noWorkers: "This browser cannot read in the background (no workers).",
    readerFailed: "The reader could not start: ",
    readingPhotos: "Reading the photos…",
    photoUnreadable: "A photo could not be opened: ",
    sheet: "Sheet",
    symbolsOf: (found, total) => `${found} of ${total} symbols`,
    missingList: (list) => `missing ${list}`,
    whole: "whole",
    checkFailed: "still reading: ",
    position: (p) => `Symbol ${p}`,
    read: "read",
    notRead: "missing",
    save: "Save",
    share: "Share",
    pictureAlt: "The picture read back from the sheet",
    facts: (w, h, bytes, total, version, level) =>
      `${w} × ${h} pixels, ${bytes} bytes of JPEG, from ${total} symbols of version ${version}-${level}`,
  },
  ja: {
    title: "シートを読み戻す",
    intro: "カメラを Brelvo のシートに向けてください。すべてのシンボルを読むと画像が戻ります。データはこの端末の外へ出ません。",
    cameraHeading: "カメラ",
    liveView: "カメラのライブビュー",
    choosePhotos: "写真を選ぶ",
    takePhoto: "写真を撮る",
    startAgain: "最初から",
    stripHeading: "シンボル",
    resultsHeading: "画像",
    makerLink: "シートを作る",
    loading: "リーダーを読み込んでいます…",
    pointCamera: "カメラをシートに向けてください。",
    noCamera: "このブラウザではカメラを使えません。シートの写真を選んでください。",
    cameraRefused: "カメラが拒否されたか、見つかりません。シートの写真を選んでください。",
    noWorkers: "このブラウザはバックグラウンドで読み取れません（ワーカーがありません）。",
    readerFailed: "リーダーを開始できませんでした: ",
    readingPhotos: "写真を読んでいます…",
    photoUnreadable: "写真を開けませんでした: ",
    sheet: "シート",
    symbolsOf: (found, total) => `${total} 個中 ${found} 個のシンボル`,
    missingList: (list) => `未読 ${list}`,
    whole: "完了",
    checkFailed: "読み取りを続けています: ",
    // The reader names a failed check in English; these say which it was.
    checkNames: {
      positions: "同じ位置のシンボルが異なる内容で読まれました",
      parity: "パリティの検査に失敗しました",
      record: "レコードの検査に失敗しました",
      jpeg: "JPEG の検査に失敗しました",
    },
    position: (p) => `シンボル ${p}`,
    read: "読み取り済み",
    notRead: "未読",
    save: "保存",
    share: "共有",
    pictureAlt: "シートから読み戻した画像",
    facts: (w, h, bytes, total, version, level) =>
      `${w} × ${h} ピクセル、JPEG ${bytes} バイト、バージョン ${version}-${level} のシンボル ${total} 個から`,
  },
};

export const language = (navigator.languages && navigator.languages[0] || navigator.language || "en")
  .toLowerCase().startsWith("ja") ? "ja" : "en";
export const texts = TEXTS[language];

// Puts the page's own words in its language: data-text names an element's
// text, data-label its name for assistive technology.
export function translatePage() {
  document.documentElement.lang = language;
  for (const element of document.querySelectorAll("[data-text]")) element.textContent = texts[element.dataset.text];
  for (const element of document.querySelectorAll("[data-label]")) element.setAttribute("aria-label", texts[element.dataset.label]);
}
