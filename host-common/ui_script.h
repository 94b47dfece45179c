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

// What a word does to the dialog, whichever way a host delivers it: drag a bar
// (its edit then shows the position plus offset), click a button, or pick an
// entry of a list. The two hosts, Linux and Windows, act on this one table.
enum class UiGesture { dragBar, click, pickListEntry };

struct UiTarget {
  UiGesture gesture;
  int control;       // the bar, the button or the list
  int edit;          // for a bar: the edit that shows its value
  int offset;        // for a bar: what the edit shows less the bar's position
  const char* name;  // for messages: "the quality bar", "Protect", ...
};

// The control that action works on; for sampling, the radio its value names.
UiTarget UiActionTarget(const UiAction& action);

// The letter of a level index as the script and the dialog's list name it:
// 'L', 'M', 'Q' or 'H'; '?' for any other index.
char UiLevelLetter(int level);

// Parses a script. A script must end with ok or cancel, and nothing may follow
// them: the dialog would otherwise be left waiting, or gone before the rest.
// Returns 1, or 0 with a message naming the offending word.
int ParseUiScript(const std::string& script, std::vector<UiAction>& actions, std::string& error);
