/*
 * Turns a script of words separated by white space into actions, and later tells for each action
 * which control to act on and how. ParseUiScript splits the text and hands each word to ParseWord,
 * which matches it against the word tables or the two names with rules of their own. A caller gets
 * either a whole list that ends with ok or cancel, or an empty list and an error. UiActionTarget
 * trusts the values ParseWord has checked, so a new action needs both a word here and a case
 * there.
 */
#include "host-common/ui_script.h"

#include <array>
#include <charconv>
#include <sstream>
#include <string_view>

#include "res/resource_ids.h"
#include "win32.h"

namespace {

// Both ends are allowed values, and they also supply the numbers in the error message.
struct BarWord {
  std::string_view name;
  UiActionKind kind;
  int low;
  int high;
};

// The bars' ranges as the dialog shows them.
constexpr std::array<BarWord, 3> kBarWords{{
    {"quality", UiActionKind::quality, 0, 100},
    {"smoothing", UiActionKind::smoothing, 0, 100},
    {"version", UiActionKind::version, 1, 40},
}};

struct PlainWord {
  std::string_view name;
  UiActionKind kind;
};

constexpr std::array<PlainWord, 8> kPlainWords{{
    {"progressive", UiActionKind::progressive},
    {"grayscale", UiActionKind::grayscale},
    {"protect", UiActionKind::protect},
    {"1x", UiActionKind::ratio1x},
    {"2x", UiActionKind::ratio2x},
    {"preview", UiActionKind::preview},
    {"ok", UiActionKind::ok},
    {"cancel", UiActionKind::cancel},
}};

// A letter's position is the action's value and the list entry to pick: L is 0, H is 3. The order
// must therefore match the dialog's list.
constexpr std::string_view kLevelLetters = "LMQH";

// The whole text must be a number: "75" passes, while "75%", "+75" and " 75" fail, as does a
// number too big for an int. An out-of-range number is still stored in value, so use value only
// after a 1.
int ParseNumber(std::string_view text, int low, int high, int& value) {
  if (text.empty()) return 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc{} || result.ptr != end) return 0;
  return value >= low && value <= high ? 1 : 0;
}

// "'WORD': complaint", built by appending: GCC 12 at -O3 reports a false
// -Wrestrict overlap inside a chain of operator+ on temporary strings.
std::string AboutWord(std::string_view word, std::string_view complaint) {
  std::string message = "'";
  message.append(word).append("': ").append(complaint);
  return message;
}

// Words with and without "=" are looked up separately, so "quality" and "ok=1" are both unknown
// actions. Matching is case-sensitive, and action is set only on success.
int ParseWord(std::string_view word, UiAction& action, std::string& error) {
  const std::size_t equals = word.find('=');
  if (equals == std::string_view::npos) {
    for (const PlainWord& plain : kPlainWords) {
      if (word == plain.name) {
        action = UiAction{plain.kind, 0};
        return 1;
      }
    }
    error = "unknown action '" + std::string(word) + "'";
    return 0;
  }
  const std::string_view name = word.substr(0, equals);
  const std::string_view value = word.substr(equals + 1);
  for (const BarWord& bar : kBarWords) {
    if (name != bar.name) continue;
    int number = 0;
    if (ParseNumber(value, bar.low, bar.high, number) == 0) {
      std::string complaint(bar.name);
      complaint.append(" takes a whole number from ").append(std::to_string(bar.low));
      complaint.append(" to ").append(std::to_string(bar.high));
      error = AboutWord(word, complaint);
      return 0;
    }
    action = UiAction{bar.kind, number};
    return 1;
  }
  if (name == "sampling") {
    int number = 0;
    if (ParseNumber(value, 0, 2, number) == 0) {
      error = AboutWord(word, "sampling takes 0, 1 or 2");
      return 0;
    }
    action = UiAction{UiActionKind::sampling, number};
    return 1;
  }
  if (name == "level") {
    // The length test comes first: it keeps value[0] from being read when nothing follows "=", and
    // refuses "LM".
    const std::size_t index = value.size() == 1 ? kLevelLetters.find(value[0]) : std::string_view::npos;
    if (index == std::string_view::npos) {
      error = AboutWord(word, "level takes L, M, Q or H");
      return 0;
    }
    action = UiAction{UiActionKind::level, static_cast<int>(index)};
    return 1;
  }
  error = "unknown action '" + std::string(word) + "'";
  return 0;
}

bool EndsDialog(UiActionKind kind) { return kind == UiActionKind::ok || kind == UiActionKind::cancel; }

}  // namespace

char UiLevelLetter(int level) { return level >= 0 && level < 4 ? kLevelLetters[static_cast<std::size_t>(level)] : '?'; }

// "quality=80 level=Q ok" becomes quality 80, level 2, ok 0.
int ParseUiScript(const std::string& script, std::vector<UiAction>& actions, std::string& error) {
  actions.clear();
  std::istringstream words(script);
  std::string word;
  while (words >> word) {
    // Tested before the word is parsed, so even an unknown word after ok gets this message.
    if (!actions.empty() && EndsDialog(actions.back().kind)) {
      error = "'" + word + "' comes after the dialog was closed; ok or cancel must be the last action";
      actions.clear();
      return 0;
    }
    UiAction action{};
    if (ParseWord(word, action, error) == 0) {
      actions.clear();
      return 0;
    }
    actions.push_back(action);
  }
  // The emptiness test must stay first, since back() needs an element.
  if (actions.empty() || !EndsDialog(actions.back().kind)) {
    error = "the script must end with ok or cancel, or the dialog would be left waiting";
    actions.clear();
    return 0;
  }
  return 1;
}

UiTarget UiActionTarget(const UiAction& action) {
  switch (action.kind) {
    case UiActionKind::quality:
      return {UiGesture::dragBar, IDC_QUALITY_BAR, IDC_QUALITY_EDIT, 0, "quality"};
    case UiActionKind::smoothing:
      return {UiGesture::dragBar, IDC_SMOOTHING_BAR, IDC_SMOOTHING_EDIT, 0, "smoothing"};
    case UiActionKind::version:
      return {UiGesture::dragBar, IDC_VERSION_BAR, IDC_VERSION_EDIT, 1, "version"};
    // sampling=2 clicks IDC_SAMPLING_444 + 2; the 0 to 2 check in ParseWord keeps the sum within
    // the three radios.
    case UiActionKind::sampling:
      // The three sampling radios have consecutive ids, 4:4 first.
      return {UiGesture::click, IDC_SAMPLING_444 + action.value, 0, 0, "a sampling radio"};
    // The entry to pick is not in the target; PerformUiAction passes action.value beside it.
    case UiActionKind::level:
      return {UiGesture::pickListEntry, IDC_LEVEL_LIST, 0, 0, "the level"};
    case UiActionKind::progressive:
      return {UiGesture::click, IDC_PROGRESSIVE, 0, 0, "Progressive"};
    case UiActionKind::grayscale:
      return {UiGesture::click, IDC_GRAYSCALE, 0, 0, "Grayscale"};
    case UiActionKind::protect:
      return {UiGesture::click, IDC_PROTECT, 0, 0, "Protect"};
    case UiActionKind::ratio1x:
      return {UiGesture::click, IDC_RATIO_1X, 0, 0, "1x"};
    case UiActionKind::ratio2x:
      return {UiGesture::click, IDC_RATIO_2X, 0, 0, "2x"};
    case UiActionKind::preview:
      return {UiGesture::click, IDC_PREVIEW_BUTTON, 0, 0, "Preview"};
    case UiActionKind::ok:
      return {UiGesture::click, IDOK, 0, 0, "OK"};
    case UiActionKind::cancel:
      return {UiGesture::click, IDCANCEL, 0, 0, "Cancel"};
  }
  return {UiGesture::click, 0, 0, 0, "nothing"};
}
