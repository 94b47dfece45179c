/*
 * Turns the texts and check states of an open dialog's controls into one record of numbers.
 * ReadDialogFacts clears the record, then goes through the controls and carries on past a failure,
 * so the caller gets what could be read along with a verdict on the whole. The JPEG size and the
 * capacity line must be read before the block count, whose "OVER" is turned into a number from
 * those two.
 */
#include "host/dialog/dialog_facts.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "automation.h"
#include "res/resource_ids.h"

namespace {

int ParseWhole(std::string_view text, long& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // from_chars also succeeds on the leading digits of "12 KB", so its end pointer must reach the
  // end of the text; value may have changed even though 0 is returned.
  return !text.empty() && result.ec == std::errc{} && result.ptr == end ? 1 : 0;
}

int ReadNumber(HWND dialog, int control, long& value) { return ParseWhole(AutomationText(dialog, control), value); }

int ReadInt(HWND dialog, int control, int& value) {
  long number = 0;
  if (ReadNumber(dialog, control, number) == 0) return 0;
  value = static_cast<int>(number);
  return 1;
}

int Checked(HWND dialog, int control) { return AutomationCheckState(dialog, control) == BST_CHECKED ? 1 : 0; }

// The capacity field reads "MAX:a (Single Module:b)".
int ReadCapacity(HWND dialog, DialogFacts& facts) {
  const std::string capacity = AutomationText(dialog, IDC_CAPACITY);
  char tail = 0;
  // The %c takes the character after the second number, since sscanf would not report a missing
  // closing bracket.
  if (std::sscanf(capacity.c_str(), "MAX:%ld (Single Module:%ld%c", &facts.mostBytes, &facts.singleModuleBytes,
                  &tail) != 3 ||
      tail != ')') {
    return 0;
  }
  facts.capacityRead = 1;
  return 1;
}

// A JPEG of mostBytes fills 16 symbols, one of singleModuleBytes fills one.
// Both figures hold the same framing, so their difference is 15 symbols'
// payload.
int SymbolsFromCapacity(const DialogFacts& facts, int& symbols) {
  const long payload = (facts.mostBytes - facts.singleModuleBytes) / 15;
  if (payload <= 0) return 0;
  const long framing = payload - facts.singleModuleBytes;
  // Rounds up: for the figures 15980 and 980 the payload is 1000 and the framing 20, so a JPEG of
  // 20000 bytes gives (20 + 20000 + 999) / 1000 = 21 symbols.
  symbols = static_cast<int>((framing + facts.jpegBytes + payload - 1) / payload);
  return 1;
}

// The block count field: a number, or "OVER" with the count from the capacity.
int ReadSymbols(HWND dialog, DialogFacts& facts) {
  const std::string blocks = AutomationText(dialog, IDC_BLOCK_COUNT);
  long count = 0;
  if (blocks == "OVER") {
    facts.over = 1;
    return facts.capacityRead != 0 && facts.jpegBytes >= 0 ? SymbolsFromCapacity(facts, facts.symbols) : 0;
  }
  if (ParseWhole(blocks, count) == 0) return 0;
  facts.symbols = static_cast<int>(count);
  return 1;
}

}  // namespace

int ReadDialogFacts(HWND dialog, DialogFacts& facts) {
  facts = DialogFacts{};
  facts.shown = 1;
  int whole = ReadInt(dialog, IDC_QUALITY_EDIT, facts.quality);
  whole &= ReadInt(dialog, IDC_SMOOTHING_EDIT, facts.smoothing);
  whole &= ReadInt(dialog, IDC_VERSION_EDIT, facts.version);
  if (ReadNumber(dialog, IDC_FILE_SIZE, facts.jpegBytes) == 0) {
    facts.jpegBytes = -1;
    whole = 0;
  }
  // Stays 1 when no radio is checked; the loop needs the three control ids to be consecutive.
  facts.sampling = 1;
  for (int radio = 0; radio < 3; ++radio) {
    if (Checked(dialog, IDC_SAMPLING_444 + radio) != 0) facts.sampling = radio;
  }
  facts.progressive = Checked(dialog, IDC_PROGRESSIVE);
  facts.grayscale = Checked(dialog, IDC_GRAYSCALE);
  facts.protect = Checked(dialog, IDC_PROTECT);
  facts.level = AutomationListSelection(dialog, IDC_LEVEL_LIST);
  if (facts.level < 0) {
    facts.level = -1;
    whole = 0;
  }
  // A failure here counts only when the block count shows "OVER" and needs these figures.
  ReadCapacity(dialog, facts);
  whole &= ReadSymbols(dialog, facts);
  facts.read = whole;
  return whole;
}
