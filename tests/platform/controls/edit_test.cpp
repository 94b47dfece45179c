// Edit controls: read-only and digits-only typing, change notifications, and
// numbers written signed or unsigned.
#include <gtest/gtest.h>

#include <vector>

#include "automation.h"
#include "dialog_fixture.h"
#include "win32.h"

namespace {

using namespace dialog_test;

// Opens the test dialog and checks its two number edits: typed keys pass through the read-only and
// digits-only styles, while text and numbers set by the program reach the read-only edit 30 as
// well.
TEST_F(Dialogs, ReadOnlyEditsIgnoreTyping) {
  Run([&](HWND dialog) {
    AutomationType(dialog, 30, "123");
    EXPECT_EQ(AutomationText(dialog, 30), "7");
    // The x is dropped and the backspace removes the 2, so the edit goes "4", "42", "4", "45".
    AutomationType(dialog, 31, "4x2\b5");
    EXPECT_EQ(AutomationText(dialog, 31), "45");  // digits only
    const std::size_t before = procedure.messages.size();
    SetDlgItemTextA(dialog, 30, "8");
    EXPECT_EQ(Commands(before), (std::vector<std::pair<int, int>>{{30, EN_CHANGE}}));
  });
}

TEST_F(Dialogs, NumbersAreWrittenSignedOrUnsigned) {
  struct Case {
    UINT value;
    BOOL isSigned;
    const char* text;
  };
  const Case cases[] = {
      {80, TRUE, "80"},
      {static_cast<UINT>(-31), TRUE, "-31"},
      {static_cast<UINT>(-31), FALSE, "4294967265"},
      {0, FALSE, "0"},
  };
  Run([&](HWND dialog) {
    for (const Case& c : cases) {
      ASSERT_TRUE(SetDlgItemInt(dialog, 30, c.value, c.isSigned));
      // The longest case, 4294967265, takes ten digits and a terminator, so 16 bytes hold each
      // case.
      char text[16];
      GetDlgItemTextA(dialog, 30, text, sizeof text);
      EXPECT_STREQ(text, c.text);
      BOOL translated = FALSE;
      EXPECT_EQ(GetDlgItemInt(dialog, 30, &translated, c.isSigned), c.value);
      EXPECT_TRUE(translated);
    }
    EXPECT_FALSE(SetDlgItemInt(dialog, 999, 1, TRUE));
  });
}

}  // namespace
