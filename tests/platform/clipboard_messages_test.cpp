// The clipboard's ownership of its bitmap, message boxes as recorded, and the
// keyboard state that automation sets.
#include <gtest/gtest.h>

#include "automation_messages.h"
#include "test_probes.h"
#include "win32.h"

namespace {

// The caller owns the returned 2 x 2 bitmap and must delete it, unless SetClipboardData accepts
// it.
HBITMAP SmallSection() {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

class Clipboard : public testing::Test {
 protected:
  // The forced failure is lifted first, since OpenClipboard would otherwise refuse and a bitmap
  // still held would stay alive. The count then covers every bitmap of the test, whoever had to
  // delete it.
  void TearDown() override {
    PlatformFailOpenClipboard(false);
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    EXPECT_EQ(PlatformLiveGdiBitmaps(), 0);
  }
};

TEST_F(Clipboard, OwnsTheBitmapItHoldsAndDeletesItWhenEmptiedOrReplaced) {
  const HBITMAP first = SmallSection();
  const HBITMAP second = SmallSection();
  ASSERT_TRUE(OpenClipboard(nullptr));
  const DWORD before = GetClipboardSequenceNumber();
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_EQ(SetClipboardData(CF_BITMAP, first), first);
  // One step comes from emptying and one from setting. Opening plays no part, because the number
  // was read after it.
  EXPECT_EQ(GetClipboardSequenceNumber(), before + 2);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr) << "only while open";

  // A second session under another owner shows that the bitmap outlives closing. It does not empty
  // the clipboard before setting, so the deletion of the first bitmap can only come from its
  // replacement.
  ASSERT_TRUE(OpenClipboard(reinterpret_cast<HWND>(std::uintptr_t{0x1234})));
  EXPECT_EQ(GetClipboardData(CF_BITMAP), first);
  EXPECT_EQ(SetClipboardData(CF_BITMAP, second), second);
  BITMAP probe{};
  // GetObjectA fills in no bytes for a handle that no longer names an object, which makes 0 the
  // sign of deletion.
  EXPECT_EQ(GetObjectA(first, sizeof probe, &probe), 0) << "the replaced bitmap is deleted";
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetObjectA(second, sizeof probe, &probe), 0) << "emptying deletes the held bitmap";
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, RefusesCallsOutsideAnOpenClipboardAndLeavesTheCallerItsBitmap) {
  const HBITMAP bitmap = SmallSection();
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr)) << "held open, a second opener is refused";
  EXPECT_EQ(SetClipboardData(1, bitmap), nullptr) << "text is not taken";
  // 0x777 is a made-up handle with no bitmap behind it, so the format is right and only the handle
  // is refused.
  EXPECT_EQ(SetClipboardData(CF_BITMAP, reinterpret_cast<HANDLE>(std::uintptr_t{0x777})), nullptr);
  EXPECT_EQ(PlatformClipboardIsOpen(), 1);
  CloseClipboard();
  EXPECT_EQ(PlatformClipboardIsOpen(), 0);
  BITMAP probe{};
  EXPECT_NE(GetObjectA(bitmap, sizeof probe, &probe), 0) << "a refused bitmap stays the caller's";
  // Ownership never passed to the clipboard, so the test has to delete the bitmap itself or
  // TearDown would count it as live.
  EXPECT_TRUE(DeleteObject(bitmap));

  PlatformFailOpenClipboard(true);
  const DWORD sequence = GetClipboardSequenceNumber();
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
  PlatformFailOpenClipboard(false);
  EXPECT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
}

TEST(MessageBoxes, RecordedInOrderWithOwnerTextCaptionIconAndClipboardState) {
  // The record outlives a single test, so it is cleared here to make boxes 0 and 1 the ones shown
  // below.
  AutomationClearMessageBoxes();
  const HWND owner = reinterpret_cast<HWND>(std::uintptr_t{0x40});
  EXPECT_EQ(MessageBoxA(owner, "\xE3\x81\xAA", "Brelvo", MB_ICONERROR), IDOK);
  // Null text is accepted and recorded as an empty string. MB_OK adds no bits, which leaves the
  // icon to be read back alone.
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK | MB_ICONINFORMATION), IDOK);
  const auto boxes = AutomationMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].text, "\xE3\x81\xAA");
  EXPECT_EQ(boxes[0].caption, "Brelvo");
  EXPECT_EQ(boxes[0].icon(), MB_ICONERROR);
  EXPECT_EQ(boxes[0].clipboardSequence, GetClipboardSequenceNumber());
  EXPECT_EQ(boxes[1].owner, nullptr);
  EXPECT_EQ(boxes[1].text, "");
  EXPECT_EQ(boxes[1].icon(), MB_ICONINFORMATION);

  // A presenter answers for the user.
  AutomationSetMessageBoxPresenter([](const RecordedMessageBox& box, void*) { return box.caption == "no" ? 2 : 1; },
                                   nullptr);
  // The presenter's return value becomes the result of MessageBoxA: the caption "no" gives 2,
  // another caption gives 1.
  EXPECT_EQ(MessageBoxA(nullptr, "q", "no", MB_OK), 2);
  // The presenter is global, so it is removed before another test can get its answers.
  AutomationSetMessageBoxPresenter(nullptr, nullptr);
  AutomationClearMessageBoxes();
  EXPECT_TRUE(AutomationMessageBoxes().empty());
}

// The wide box records its text in UTF-8 like the narrow one, whatever the
// characters: two- to four-byte forms, and a lone surrogate, which is no
// character, as U+FFFD.
TEST(MessageBoxes, WideTextRecordedAsUtf8) {
  struct Case {
    const wchar_t* text;
    const char* utf8;
  };
  const wchar_t loneSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  // U+1F600 is a surrogate pair where wchar_t has 16 bits and one unit where it has 32; both must
  // give the same four bytes. The split literal ends the hex escape before "b", which would
  // otherwise be taken as another hex digit.
  const Case cases[] = {
      {L"\u306A\u3093\u304B\u5931\u6557", "\xE3\x81\xAA\xE3\x82\x93\xE3\x81\x8B\xE5\xA4\xB1\xE6\x95\x97"},
      {L"caf\u00E9", "caf\xC3\xA9"},
      {L"\U0001F600", "\xF0\x9F\x98\x80"},
      {loneSurrogate, "a\xEF\xBF\xBD" "b"},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that the size check and boxes[0] refer to this case alone.
    AutomationClearMessageBoxes();
    EXPECT_EQ(MessageBoxW(nullptr, c.text, L"Brelvo", MB_ICONERROR), IDOK);
    const auto boxes = AutomationMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.utf8);
    EXPECT_EQ(boxes[0].caption, "Brelvo");
    EXPECT_EQ(boxes[0].icon(), MB_ICONERROR);
  }
  AutomationClearMessageBoxes();
}

TEST(KeyState, HighBitWhileDown) {
  AutomationReleaseAllKeys();
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  AutomationSetKeyDown(VK_SHIFT, true);
  // GetKeyState returns a signed 16-bit value, so a set high bit reads as negative.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_CONTROL), 0) << "keys are kept apart";
  AutomationSetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  // Codes outside the range of virtual keys, below and above, read as not pressed.
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(4096), 0);
}

}  // namespace
