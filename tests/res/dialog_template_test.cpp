// Dialog template 104 as data and as the dialog built from it: the dialog's own
// record, what the dialog's code relies on in its controls (ids, classes,
// styles, tab order, groups) and where they lie against each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "automation.h"
#include "res/resources.h"
#include "win32.h"

namespace {

class DialogTemplate104 : public ::testing::Test {
 protected:
  void SetUp() override {
    module = RegisterBrelvoResources();
    // A fatal failure in SetUp keeps the test body from running with a null module; TearDown still
    // runs.
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override {
    // The driver stays installed after the test that sets it, so it is removed here to keep
    // ReadBuilt from acting on a dialog opened later.
    AutomationSetDialogDriver(nullptr, nullptr);
    UnregisterBrelvoResources();
  }
  HINSTANCE module = nullptr;
};

const DialogTemplate& Layout(HINSTANCE module) {
  return *static_cast<const DialogTemplate*>(FindModuleResource(module, RT_DIALOG, MAKEINTRESOURCE(IDD_CONFIGURE)));
}

std::vector<DialogItemTemplate> Items(const DialogTemplate& layout) {
  return std::vector<DialogItemTemplate>(layout.items, layout.items + layout.itemCount);
}

// The control with this id, and this caption when one is given.
const DialogItemTemplate* Find(const std::vector<DialogItemTemplate>& items, int id, const char* caption = nullptr) {
  const auto found = std::find_if(items.begin(), items.end(), [&](const DialogItemTemplate& item) {
    return item.id == id && (caption == nullptr || std::strcmp(item.caption, caption) == 0);
  });
  return found == items.end() ? nullptr : &*found;
}

// The rectangle a control takes in the closed dialog: a drop-down list's
// template height is its open list's, its closed box one edit line.
RECT Place(const DialogItemTemplate& item) {
  const short height = std::strcmp(item.className, "COMBOBOX") == 0 ? 12 : item.cy;
  return RECT{item.x, item.y, item.x + item.cx, item.y + height};
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool IsFrame(const DialogItemTemplate& item) {
  return std::strcmp(item.className, "BUTTON") == 0 && (item.style & 0xF) == BS_GROUPBOX;
}

bool IsLabel(const DialogItemTemplate& item) {
  return std::strcmp(item.className, "STATIC") == 0 && (item.style & 0x1F) == SS_LEFT;
}


TEST_F(DialogTemplate104, TheDialogRecordIsTheConfigureDialog) {
  const auto* layout =
      static_cast<const DialogTemplate*>(FindModuleResource(module, RT_DIALOG, MAKEINTRESOURCE(IDD_CONFIGURE)));
  ASSERT_NE(layout, nullptr);
  EXPECT_STREQ(layout->caption, "Configure");
  // No system menu, so no close box.
  EXPECT_EQ(layout->style, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_FIXEDSYS);
  EXPECT_EQ(layout->exStyle, 0u);
  EXPECT_EQ(layout->x, 0);
  EXPECT_EQ(layout->y, 0);
  EXPECT_EQ(layout->cx, 391);
  EXPECT_EQ(layout->cy, 189);
  EXPECT_STREQ(layout->fontName, "MS Shell Dlg");
  EXPECT_EQ(layout->pointSize, 10);
  EXPECT_EQ(layout->weight, 400);
  EXPECT_EQ(layout->italic, 0);
  EXPECT_EQ(layout->charset, 128);
}

// What the dialog's code and the hosts' drivers take each addressed control to
// be: there once, of its class, with the styles they act on.
TEST_F(DialogTemplate104, EveryAddressedControlIsThereOnceAsTheCodeTakesIt) {
  struct Addressed {
    int id;
    const char* className;
    DWORD styles;  // all of them set; a button's kind is its low bits
  };
  const Addressed addressed[] = {
      {IDOK, "BUTTON", BS_DEFPUSHBUTTON},
      {IDCANCEL, "BUTTON", BS_PUSHBUTTON},
      {IDC_PREVIEW_BUTTON, "BUTTON", BS_PUSHBUTTON},
      {IDC_SAMPLING_444, "BUTTON", BS_AUTORADIOBUTTON},
      {IDC_SAMPLING_422, "BUTTON", BS_AUTORADIOBUTTON},
      {IDC_SAMPLING_420, "BUTTON", BS_AUTORADIOBUTTON},
      {IDC_RATIO_1X, "BUTTON", BS_AUTORADIOBUTTON},
      {IDC_RATIO_2X, "BUTTON", BS_AUTORADIOBUTTON},
      {IDC_GRAYSCALE, "BUTTON", BS_AUTOCHECKBOX},
      {IDC_PROTECT, "BUTTON", BS_AUTOCHECKBOX},
      {IDC_PROGRESSIVE, "BUTTON", BS_AUTOCHECKBOX},
      {IDC_QUALITY_BAR, "SCROLLBAR", SBS_HORZ},
      {IDC_SMOOTHING_BAR, "SCROLLBAR", SBS_HORZ},
      {IDC_VERSION_BAR, "SCROLLBAR", SBS_HORZ},
      {IDC_HORIZONTAL_PAN, "SCROLLBAR", SBS_HORZ},
      {IDC_VERTICAL_PAN, "SCROLLBAR", SBS_VERT},
      {IDC_QUALITY_EDIT, "EDIT", ES_NUMBER | ES_READONLY},
      {IDC_SMOOTHING_EDIT, "EDIT", ES_NUMBER | ES_READONLY},
      {IDC_VERSION_EDIT, "EDIT", ES_NUMBER | ES_READONLY},
      {IDC_FILE_SIZE, "EDIT", ES_READONLY},
      {IDC_BLOCK_COUNT, "EDIT", ES_READONLY},
      {IDC_CAPACITY, "EDIT", ES_READONLY},
      {IDC_LEVEL_LIST, "COMBOBOX", CBS_DROPDOWNLIST},
      {IDC_PREVIEW_PANE, "STATIC", SS_OWNERDRAW},
  };
  const std::vector<DialogItemTemplate> items = Items(Layout(module));
  for (const Addressed& want : addressed) {
    SCOPED_TRACE(testing::Message() << "id " << want.id);
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [&](const DialogItemTemplate& item) { return item.id == want.id; }),
              1);
    const DialogItemTemplate* item = Find(items, want.id);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->className, want.className);
    EXPECT_EQ(item->style & want.styles, want.styles);
    if (std::strcmp(want.className, "BUTTON") == 0) {
      EXPECT_EQ(item->style & 0xF, want.styles & 0xF);
    }
  }
  for (const DialogItemTemplate& item : items) {
    SCOPED_TRACE(testing::Message() << "'" << item.caption << "' (id " << item.id << ")");
    EXPECT_EQ(item.style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
    const bool isAddressed = std::any_of(std::begin(addressed), std::end(addressed),
                                         [&](const Addressed& want) { return want.id == item.id; });
    // Anything else is a frame or a label that the dialog never addresses,
    // with a caption and no tab stop.
    if (!isAddressed) {
      EXPECT_EQ(item.id, IDC_STATIC);
      EXPECT_TRUE(IsFrame(item) || IsLabel(item));
      EXPECT_EQ(item.style & WS_TABSTOP, 0u);
      EXPECT_STRNE(item.caption, "");
    }
  }
}

// The keyboard's way through the dialog, and the groups that keep each set of
// radios apart: a group starts at its first radio, and the control after its
// last starts another.
TEST_F(DialogTemplate104, TabOrderAndRadioGroupsAreTheDialogsOwn) {
  const std::vector<DialogItemTemplate> items = Items(Layout(module));
  std::vector<int> tabStops;
  for (const DialogItemTemplate& item : items)
    if ((item.style & WS_TABSTOP) != 0) tabStops.push_back(item.id);
  const std::vector<int> expected = {IDOK,
                                     IDC_SAMPLING_444,
                                     IDC_SAMPLING_422,
                                     IDC_SAMPLING_420,
                                     IDC_GRAYSCALE,
                                     IDC_QUALITY_EDIT,
                                     IDC_SMOOTHING_EDIT,
                                     IDC_PREVIEW_BUTTON,
                                     IDC_RATIO_1X,
                                     IDC_RATIO_2X,
                                     IDCANCEL,
                                     IDC_PROTECT,
                                     IDC_PROGRESSIVE,
                                     IDC_LEVEL_LIST,
                                     IDC_CAPACITY};
  EXPECT_EQ(tabStops, expected);

  const std::vector<std::vector<int>> groups = {{IDC_SAMPLING_444, IDC_SAMPLING_422, IDC_SAMPLING_420},
                                                {IDC_RATIO_1X, IDC_RATIO_2X}};
  for (const std::vector<int>& group : groups) {
    SCOPED_TRACE(testing::Message() << "the group of " << group.front());
    const DialogItemTemplate* first = Find(items, group.front());
    ASSERT_NE(first, nullptr);
    const std::size_t at = static_cast<std::size_t>(first - items.data());
    ASSERT_LT(at + group.size(), items.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
      EXPECT_EQ(items[at + i].id, group[i]);
      EXPECT_EQ((items[at + i].style & WS_GROUP) != 0, i == 0);
    }
    EXPECT_NE(items[at + group.size()].style & WS_GROUP, 0u);
  }
}

// Where the controls lie against each other: inside the dialog and their
// frames, the pan bars along the pane, no two of them on top of each other.
TEST_F(DialogTemplate104, ControlsLieInTheirFramesAndBesideWhatTheyServe) {
  const DialogTemplate& layout = Layout(module);
  const std::vector<DialogItemTemplate> items = Items(layout);
  const RECT dialog{0, 0, layout.cx, layout.cy};
  for (const DialogItemTemplate& item : items) {
    EXPECT_TRUE(Inside(Place(item), dialog)) << "'" << item.caption << "' (id " << item.id << ")";
  }
  struct Framed {
    const char* frame;
    std::vector<int> ids;
  };
  const Framed framed[] = {
      {"Jpeg Setting",
       {IDC_SAMPLING_444, IDC_SAMPLING_422, IDC_SAMPLING_420, IDC_GRAYSCALE, IDC_PROTECT, IDC_PROGRESSIVE,
        IDC_QUALITY_BAR, IDC_QUALITY_EDIT, IDC_SMOOTHING_BAR, IDC_SMOOTHING_EDIT}},
      {"Sampling Factor", {IDC_SAMPLING_444, IDC_SAMPLING_422, IDC_SAMPLING_420}},
      {"QR Setting", {IDC_VERSION_BAR, IDC_VERSION_EDIT, IDC_LEVEL_LIST, IDC_CAPACITY}},
      {"Ratio", {IDC_RATIO_1X, IDC_RATIO_2X}},
  };
  for (const Framed& f : framed) {
    const DialogItemTemplate* frame = Find(items, IDC_STATIC, f.frame);
    ASSERT_NE(frame, nullptr) << f.frame;
    for (const int id : f.ids) {
      const DialogItemTemplate* item = Find(items, id);
      ASSERT_NE(item, nullptr) << id;
      EXPECT_TRUE(Inside(Place(*item), Place(*frame))) << "id " << id << " in " << f.frame;
    }
  }
  const DialogItemTemplate* pane = Find(items, IDC_PREVIEW_PANE);
  const DialogItemTemplate* below = Find(items, IDC_HORIZONTAL_PAN);
  const DialogItemTemplate* right = Find(items, IDC_VERTICAL_PAN);
  ASSERT_TRUE(pane != nullptr && below != nullptr && right != nullptr);
  EXPECT_EQ(below->x, pane->x);
  EXPECT_EQ(below->cx, pane->cx);
  EXPECT_EQ(below->y, pane->y + pane->cy);
  EXPECT_EQ(right->y, pane->y);
  EXPECT_EQ(right->cy, pane->cy);
  EXPECT_EQ(right->x, pane->x + pane->cx);
  // Frames hold others; everything else has a place of its own.
  for (std::size_t i = 0; i < items.size(); ++i)
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      if (IsFrame(items[i]) || IsFrame(items[j])) continue;
      EXPECT_FALSE(Overlap(Place(items[i]), Place(items[j])))
          << "'" << items[i].caption << "' (id " << items[i].id << ") and '" << items[j].caption << "' (id "
          << items[j].id << ")";
    }
}

// What the built dialog is, read while it is open.
struct Built {
  std::string caption;
  RECT client{};
  RECT mappedSize{};
  POINT origin{};
  int focusId = 0;
  struct Item {
    bool found = false;
    LONG_PTR style = 0, exStyle = 0;
    std::string text;
    RECT place{};   // in the dialog's client pixels
    RECT mapped{};  // the template rectangle through MapDialogRect
  };
  std::vector<Item> items;
} built;

// The template the built dialog is compared with.
const DialogTemplate* builtFrom = nullptr;

// TRUE for WM_INITDIALOG lets the dialog manager put the focus on the first tab stop, which the
// focusId check relies on. FALSE leaves other messages to the default handling.
INT_PTR QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

void ReadBuilt(HWND dialog, void*) {
  char text[64] = {};
  GetWindowTextA(dialog, text, sizeof text);
  built.caption = text;
  GetClientRect(dialog, &built.client);
  built.mappedSize = RECT{0, 0, builtFrom->cx, builtFrom->cy};
  MapDialogRect(dialog, &built.mappedSize);
  built.origin = POINT{0, 0};
  ClientToScreen(dialog, &built.origin);
  built.focusId = AutomationFocusId(dialog);
  built.items.resize(builtFrom->itemCount);
  for (std::size_t i = 0; i < builtFrom->itemCount; ++i) {
    const DialogItemTemplate& want = builtFrom->items[i];
    if (want.id == IDC_STATIC) continue;  // the dialog never addresses these
    const HWND control = GetDlgItem(dialog, want.id);
    Built::Item& item = built.items[i];
    item.found = control != nullptr;
    if (!item.found) continue;
    item.style = GetWindowLongPtrA(control, GWL_STYLE);
    item.exStyle = GetWindowLongPtrA(control, GWL_EXSTYLE);
    GetWindowTextA(control, text, sizeof text);
    item.text = text;
    GetWindowRect(control, &item.place);
    item.place.left -= built.origin.x;
    item.place.right -= built.origin.x;
    item.place.top -= built.origin.y;
    item.place.bottom -= built.origin.y;
    item.mapped = RECT{want.x, want.y, want.x + want.cx, want.y + want.cy};
    MapDialogRect(dialog, &item.mapped);
  }
  AutomationPressKey(dialog, AutomationKey::escape);
}

TEST_F(DialogTemplate104, TheBuiltDialogHoldsEveryAddressedControlWhereTheTemplateSays) {
  built = Built{};
  builtFrom = &Layout(module);
  AutomationSetDialogDriver(ReadBuilt, nullptr);
  DialogBoxParamA(module, MAKEINTRESOURCE(IDD_CONFIGURE), nullptr, QuietProc, 0);

  EXPECT_EQ(built.caption, "Configure");
  // 391 by 189 units of the 10-point font: 684 by 378 pixels.
  EXPECT_EQ(built.mappedSize.right, 684);
  EXPECT_EQ(built.mappedSize.bottom, 378);
  EXPECT_EQ(built.client.right, built.mappedSize.right);
  EXPECT_EQ(built.client.bottom, built.mappedSize.bottom);
  EXPECT_EQ(built.focusId, 1);  // the first tab stop

  ASSERT_EQ(built.items.size(), builtFrom->itemCount);
  for (std::size_t i = 0; i < built.items.size(); ++i) {
    const DialogItemTemplate& want = builtFrom->items[i];
    if (want.id == IDC_STATIC) continue;
    const Built::Item& item = built.items[i];
    SCOPED_TRACE(testing::Message() << "control " << i + 1 << " (id " << want.id << ")");
    ASSERT_TRUE(item.found);
    EXPECT_EQ(static_cast<DWORD>(item.style), want.style);
    EXPECT_EQ(static_cast<DWORD>(item.exStyle), want.exStyle);
    EXPECT_EQ(item.text, want.caption);
    EXPECT_EQ(item.place.left, item.mapped.left);
    EXPECT_EQ(item.place.top, item.mapped.top);
    EXPECT_EQ(item.place.right, item.mapped.right);
    // A closed drop-down list is one line high; the template's height is the open list's.
    if (std::strcmp(want.className, "COMBOBOX") != 0) {
      EXPECT_EQ(item.place.bottom, item.mapped.bottom);
    }
  }
}

}  // namespace
