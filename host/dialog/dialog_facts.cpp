/*
 * Reads the dialog's controls through the automation interface into one DialogFacts. The facts are
 * cleared first and marked read only at the very end, so after an early return they may be partly
 * filled and must not be used.
 */
#include "host/dialog/dialog_facts.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "automation.h"
#include "res/resource_ids.h"

namespace {

// Succeeds only when the entire text is one number that fits a long; empty text or trailing
// characters fail.
int ParseWhole(std::string_view text, long& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc{} && result.ptr == end ? 1 : 0;
}

int ReadNumber(HWND dialog, int control, long& value) { return ParseWhole(AutomationText(dialog, control), value); }

int Checked(HWND dialog, int control) { return AutomationCheckState(dialog, control) == BST_CHECKED ? 1 : 0; }

// The capacity field reads "MAX:a (Single Module:b)": a JPEG of a bytes fills
// 16 symbols, one of b bytes fills one. Both figures hold the same framing,
// so their difference is 15 symbols' payload.
int SymbolsFromCapacity(const std::string& capacity, long jpegBytes, int& symbols) {
  long most = 0;
  long single = 0;
  char tail = 0;
  // The third conversion makes sure that the closing bracket is there, so a line cut off after the
  // second number is refused.
  if (std::sscanf(capacity.c_str(), "MAX:%ld (Single Module:%ld%c", &most, &single, &tail) != 3 || tail != ')') {
    return 0;
  }
  // For "MAX:15950 (Single Module:950)" the payload is 15000 / 15 = 1000 and the framing 50. A
  // JPEG of 20000 bytes then needs (50 + 20000 + 999) / 1000 = 21 symbols, rounded up.
  const long payload = (most - single) / 15;
  if (payload <= 0) return 0;
  const long framing = payload - single;
  symbols = static_cast<int>((framing + jpegBytes + payload - 1) / payload);
  return 1;
}

}  // namespace

int ReadDialogFacts(HWND dialog, DialogFacts& facts) {
  facts = DialogFacts{};
  long quality = 0;
  long smoothing = 0;
  long version = 0;
  if (ReadNumber(dialog, IDC_QUALITY_EDIT, quality) == 0 || ReadNumber(dialog, IDC_SMOOTHING_EDIT, smoothing) == 0 ||
      ReadNumber(dialog, IDC_VERSION_EDIT, version) == 0 || ReadNumber(dialog, IDC_FILE_SIZE, facts.jpegBytes) == 0) {
    return 0;
  }
  facts.quality = static_cast<int>(quality);
  facts.smoothing = static_cast<int>(smoothing);
  facts.version = static_cast<int>(version);
  facts.sampling = 1;
  // Relies on the three sampling buttons having consecutive ids; with none checked, the 1 set
  // above stands.
  for (int radio = 0; radio < 3; ++radio) {
    if (Checked(dialog, IDC_SAMPLING_444 + radio) != 0) facts.sampling = radio;
  }
  facts.progressive = Checked(dialog, IDC_PROGRESSIVE);
  facts.grayscale = Checked(dialog, IDC_GRAYSCALE);
  facts.protect = Checked(dialog, IDC_PROTECT);
  facts.level = AutomationListSelection(dialog, IDC_LEVEL_LIST);
  if (facts.level < 0) return 0;

  const std::string blocks = AutomationText(dialog, IDC_BLOCK_COUNT);
  long count = 0;
  // "OVER" hides the count, so it is worked out from the capacity line and the JPEG size read
  // earlier.
  if (blocks == "OVER") {
    facts.over = 1;
    if (SymbolsFromCapacity(AutomationText(dialog, IDC_CAPACITY), facts.jpegBytes, facts.symbols) == 0) return 0;
  } else if (ParseWhole(blocks, count) != 0) {
    facts.symbols = static_cast<int>(count);
  } else {
    return 0;
  }
  facts.read = 1;
  return 1;
}
