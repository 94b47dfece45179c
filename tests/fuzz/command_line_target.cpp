// The host's command line as any bytes: zero bytes split the arguments. A
// parse either fails with a message or gives options within their ranges, a
// script that ends with ok or cancel, and a default sheet path that is a plain
// file name.
#include <string>
#include <vector>

#include "fuzz_targets.h"
#include "host/cli/command_line.h"
#include "host-common/ui_script.h"

int FuzzCommandLine(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments{"brelvo"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  arguments.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());

  HostOptions options;
  std::string error;
  if (ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error) == 0) {
    if (error.empty()) return 0;
  } else {
    if (options.scale < 1 || options.scale > kMaxScale) return 0;
    if (options.dialogMode == DialogMode::script) {
      if (options.uiScript.empty()) return 0;
      const UiActionKind last = options.uiScript.back().kind;
      if (last != UiActionKind::ok && last != UiActionKind::cancel) return 0;
    }
    const std::string sheet = DefaultSheetPath(options.picturePath);
    if (sheet.empty() || sheet.find('/') != std::string::npos) return 0;
  }

  // The whole input as one --ui script too.
  std::vector<UiAction> actions;
  std::string scriptError;
  const std::string script(reinterpret_cast<const char*>(data), size);
  if (ParseUiScript(script, actions, scriptError) == 0) return scriptError.empty() ? 0 : 1;
  return !actions.empty() && (actions.back().kind == UiActionKind::ok || actions.back().kind == UiActionKind::cancel)
             ? 1
             : 0;
}
