// A script of user actions on the Configure dialog, one word per action, as
// given to --ui: "quality=60 sampling=0 version=12 level=M protect ok".
#pragma once

#include <string>
#include <vector>

enum class UiActionKind {
  quality,      // drag the quality bar's thumb until its edit shows value
  smoothing,    // the same for the smoothing bar
  version,      // the same for the version bar (value is the version, 1 to 40)
  sampling,     // click sampling radio value (0, 1, 2)
  level,        // pick list entry value (0 = L .. 3 = H)
  progressive,  // click that check box
  grayscale,
  protect,
  ratio1x,      // click a ratio radio
  ratio2x,
  preview,      // press a button
  ok,
  cancel,
};

struct UiAction {
  UiActionKind kind;
  int value;  // for the bars, sampling and level; 0 otherwise
};

// Parses a script. A script must end with ok or cancel, and nothing may follow
// them: the dialog would otherwise be left waiting, or gone before the rest.
// Returns 1, or 0 with a message naming the offending word.
int ParseUiScript(const std::string& script, std::vector<UiAction>& actions, std::string& error);
