#include "host/dialog/fit.h"

#include "automation.h"
#include "host-common/ui_script.h"
#include "res/resource_ids.h"

namespace {

// The lowest quality worth trying: the JPEG library treats 0 as 1.
constexpr int kLowestQuality = 1;
constexpr int kHighestQuality = 100;
constexpr int kLowestVersion = 1;
constexpr int kHighestVersion = 40;

struct ThumbBar {
  const char* name;
  int bar;
  int offset;  // the bar's position plus this is what its edit shows
};

constexpr ThumbBar kQualityThumb{"quality", IDC_QUALITY_BAR, 0};
constexpr ThumbBar kVersionThumb{"version", IDC_VERSION_BAR, 1};

// Moves the thumb, held, to where the edit shows value: the dialog follows
// the thumb with its preview and its feedback.
int Track(HWND dialog, const ThumbBar& thumb, int value, std::string& failure) {
  if (AutomationScroll(dialog, thumb.bar, SB_THUMBTRACK, value - thumb.offset) != 0) return 1;
  failure = std::string("the ") + thumb.name + " bar could not be dragged";
  return 0;
}

// Lets the thumb go at value; the scroll then ends.
int Release(HWND dialog, const ThumbBar& thumb, int value, std::string& failure) {
  const int position = value - thumb.offset;
  if (AutomationScroll(dialog, thumb.bar, SB_THUMBPOSITION, position) != 0 &&
      AutomationScroll(dialog, thumb.bar, SB_ENDSCROLL, position) != 0) {
    return 1;
  }
  failure = std::string("the ") + thumb.name + " bar could not be let go";
  return 0;
}

int Look(HWND dialog, DialogFacts& facts, std::string& failure) {
  if (ReadDialogFacts(dialog, facts) != 0) return 1;
  failure = "the Configure dialog's size feedback could not be read";
  return 0;
}

bool Fits(const DialogFacts& facts, int maxSymbols) { return facts.over == 0 && facts.symbols <= maxSymbols; }

std::string Symbols(int count) { return std::to_string(count) + (count == 1 ? " symbol" : " symbols"); }

std::string VersionName(const DialogFacts& facts) {
  return std::to_string(facts.version) + "-" + UiLevelLetter(facts.level);
}

// Tries value after value on the thumb's bar, in order, until the dialog shows
// a fit; lets go there, or at the last value when nothing fits.
int Search(HWND dialog, const ThumbBar& thumb, int first, int last, int maxSymbols, FitOutcome& outcome,
           DialogFacts& facts, std::string& failure) {
  const int step = first <= last ? 1 : -1;
  for (int value = first;; value += step) {
    if (Track(dialog, thumb, value, failure) == 0 || Look(dialog, facts, failure) == 0) return 0;
    ++outcome.settings;
    if (Fits(facts, maxSymbols) || value == last) {
      if (Release(dialog, thumb, value, failure) == 0 || Look(dialog, facts, failure) == 0) return 0;
      outcome.fitted = Fits(facts, maxSymbols) ? 1 : 0;
      return 1;
    }
  }
}

}  // namespace

int FitIntoSymbols(HWND dialog, FitChoice choice, int maxSymbols, FitOutcome& outcome, std::string& failure) {
  outcome = FitOutcome{};
  outcome.tried = 1;
  outcome.choice = choice;
  outcome.maxSymbols = maxSymbols;
  DialogFacts facts;
  if (choice == FitChoice::version) {
    if (Search(dialog, kVersionThumb, kLowestVersion, kHighestVersion, maxSymbols, outcome, facts, failure) == 0) {
      return 0;
    }
    if (outcome.fitted == 0) {
      outcome.refusal = "even version " + VersionName(facts) + " needs " + Symbols(facts.symbols) + " at quality " +
                        std::to_string(facts.quality);
    }
    return 1;
  }
  // Quality 1 first: when even that does not fit, there is nothing to look for.
  if (Track(dialog, kQualityThumb, kLowestQuality, failure) == 0 || Look(dialog, facts, failure) == 0) return 0;
  ++outcome.settings;
  if (!Fits(facts, maxSymbols)) {
    if (Release(dialog, kQualityThumb, kLowestQuality, failure) == 0 || Look(dialog, facts, failure) == 0) return 0;
    outcome.refusal = "even quality 1 at version " + VersionName(facts) + " needs " + Symbols(facts.symbols);
    return 1;
  }
  // The JPEG's size does not always grow with the quality, so the highest
  // quality that fits is found from the top down, not by halving.
  return Search(dialog, kQualityThumb, kHighestQuality, kLowestQuality, maxSymbols, outcome, facts, failure);
}
