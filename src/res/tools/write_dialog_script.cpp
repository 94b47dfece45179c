// Writes dialog 104 as a resource script for the Windows DLL, from the same
// template data that the Linux build carries, so that the dialog is written
// once:
//   write_dialog_script OUT.rc
// Built and run on the build machine. Every control is written as CONTROL with
// all of its styles as one number, so that the resource compiler adds none of
// its own: the template holds exactly what the data says.
#include <cstdio>
#include <string>

#include "res/resource_ids.h"
#include "res/resources.h"

namespace {

// A quoted script string; only printable ASCII, with the quote doubled and
// the backslash escaped as the resource compiler reads them. False for
// anything else, which a script without a code page could not carry.
bool Quoted(const char* text, std::string& out) {
  out = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < 0x20 || *c > 0x7E) return false;
    if (*c == '"') out += '"';
    if (*c == '\\') out += '\\';
    out += *c;
  }
  out += '"';
  return true;
}

bool WriteControl(std::string& script, const DialogItemTemplate& item) {
  std::string caption;
  std::string className;
  if (!Quoted(item.caption, caption) || !Quoted(item.className, className)) return false;
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, ", %d, %s, 0x%08lX, %d, %d, %d, %d", item.id, className.c_str(),
                static_cast<unsigned long>(item.style), item.x, item.y, item.cx, item.cy);
  script += "  CONTROL " + caption + numbers;
  if (item.exStyle != 0) {
    std::snprintf(numbers, sizeof numbers, ", 0x%08lX", static_cast<unsigned long>(item.exStyle));
    script += numbers;
  }
  script += "\n";
  return true;
}

bool WriteDialog(std::string& script, const DialogTemplate& dialog) {
  std::string caption;
  std::string font;
  if (!Quoted(dialog.caption, caption) || !Quoted(dialog.fontName, font)) return false;
  char line[200];
  script = "// Written at build time from the dialog template data; edit that, not this.\n";
  std::snprintf(line, sizeof line, "%d DIALOGEX %d, %d, %d, %d\n", IDD_CONFIGURE, dialog.x, dialog.y, dialog.cx,
                dialog.cy);
  script += line;
  std::snprintf(line, sizeof line, "STYLE 0x%08lX\n", static_cast<unsigned long>(dialog.style));
  script += line;
  if (dialog.exStyle != 0) {
    std::snprintf(line, sizeof line, "EXSTYLE 0x%08lX\n", static_cast<unsigned long>(dialog.exStyle));
    script += line;
  }
  script += "CAPTION " + caption + "\n";
  std::snprintf(line, sizeof line, "FONT %u, %s, %u, %u, %u\n", dialog.pointSize, font.c_str(), dialog.weight,
                dialog.italic, dialog.charset);
  script += line;
  script += "BEGIN\n";
  for (WORD i = 0; i < dialog.itemCount; ++i) {
    if (!WriteControl(script, dialog.items[i])) return false;
  }
  script += "END\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_dialog_script OUT.rc\n", stderr);
    return 2;
  }
  std::string script;
  if (!WriteDialog(script, configureDialogTemplate)) {
    std::fputs("write_dialog_script: a caption, class or font name is not printable ASCII\n", stderr);
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const bool whole = std::fwrite(script.data(), 1, script.size(), out) == script.size();
  if (std::fclose(out) != 0 || !whole) {
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
