// What a screen reader finds, walking the AT-SPI tree as one does (pyatspi on
// a private D-Bus session with its own accessibility bus): every value box
// and bar of the Configure dialog named by the caption a sighted user reads
// with it and labelled by it, units as descriptions, the preview named and
// described; the sheet window's picture named with its facts.
#include "configure_window_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using display_test::BackgroundRun;
using display_test::ConfigureWindow;

// One line of the script's output, split at its tabs. Count also takes one as the pattern to look
// for.
struct Accessible {
  std::string role, name, description, labels;
};

// The tree the script wrote, once it is there whole.
std::vector<Accessible> AwaitTree(const std::string& path, BackgroundRun& run) {
  // Gives up after 1200 looks, or as soon as the run ends: a tree is read only while the run is
  // still going, and an empty vector tells the caller that none came.
  for (int i = 0; i < 1200 && run.running(); ++i) {
    // Opened afresh for each look, with an empty tree, so lines read from a half-written file are
    // dropped; a file not there yet just yields no lines.
    std::ifstream in(path);
    std::vector<Accessible> tree;
    std::string line;
    bool whole = false;
    while (std::getline(in, line)) {
      // The closing line is stored like the others, with role "end" and three empty fields, so a
      // whole tree is never empty.
      if (line == "end") whole = true;
      std::vector<std::string> fields;
      std::stringstream words(line);
      std::string field;
      while (std::getline(words, field, '\t')) fields.push_back(field);
      // getline gives no field after a final tab: "text", "MAX" and two empty fields arrive as
      // three. Padding to four keeps the indexes below in range.
      fields.resize(4);
      tree.push_back(Accessible{fields[0], fields[1], fields[2], fields[3]});
    }
    if (whole) return tree;
    display_test::Pause(50);
  }
  return {};
}

// Role, name and labels must be equal, but the description need only contain the wanted text. An
// empty wanted description therefore accepts any, while empty wanted labels demand that there are
// none.
int Count(const std::vector<Accessible>& tree, const Accessible& wanted) {
  int found = 0;
  for (const Accessible& a : tree)
    if (a.role == wanted.role && a.name == wanted.name &&
        (wanted.description.empty() || a.description.find(wanted.description) != std::string::npos) &&
        a.labels == wanted.labels)
      ++found;
  return found;
}

std::string Dump(const std::vector<Accessible>& tree) {
  std::string text;
  for (const Accessible& a : tree) text += a.role + " | " + a.name + " | " + a.description + " | " + a.labels + "\n";
  return text;
}

class ScreenReader : public ConfigureWindow {
 protected:
  // Like Start, but the process run is dbus-run-session, so running() and Wait() report on that
  // wrapper. The script gets the tree's path and the window title first, then brelvo's whole
  // command line. extraEnvironment is not applied here.
  BackgroundRun StartRead(const std::string& title, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"/usr/bin/dbus-run-session", "--", "/usr/bin/python3", BRELVO_ACCESSIBLE_TREE,
                                  treePath(), title, BRELVO_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.insert(argv.end(), {"--filter", library});
    std::map<std::string, std::string> environment = display_test::GtkEnvironment(server, reportPath());
    // Overrides the "1" from GtkEnvironment, which would keep GTK off the accessibility bus and
    // its widgets out of the tree.
    environment["NO_AT_BRIDGE"] = "";
    environment["HOME"] = directory.path();
    return BackgroundRun(argv, directory.path(), environment);
  }
  std::string treePath() const { return directory.file("tree.txt"); }
};

TEST_F(ScreenReader, EveryValueAndThePreviewHaveNamesAndCaptions) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, display_test::Detail);
  BackgroundRun run = StartRead("Configure - picture.png - Brelvo", {"picture.png", "-o", "sheet.png", "-q"});
  const std::vector<Accessible> tree = AwaitTree(treePath(), run);
  ASSERT_FALSE(tree.empty()) << "no window for the screen reader: " << run.err();
  // For the captioned controls, name and labels are the same caption; MAX and the preview's parts
  // must have a name but no label.
  const Accessible expected[] = {
      {"text", "Quality", "", "Quality"},          {"scroll bar", "Quality", "", "Quality"},
      {"text", "Smoothing", "", "Smoothing"},      {"scroll bar", "Smoothing", "", "Smoothing"},
      {"text", "Ver.", "", "Ver."},                {"scroll bar", "Ver.", "", "Ver."},
      {"text", "File Size", "Byte", "File Size"},  {"text", "Divide", "Blocks", "Divide"},
      {"text", "MAX", "", ""},                     {"scroll bar", "Preview, pan across", "", ""},
      {"scroll bar", "Preview, pan down", "", ""}, {"image", "Preview", "as its JPEG will be exported", ""},
  };
  // Exactly one match, so a duplicate fails as well as a missing control.
  for (const Accessible& wanted : expected)
    EXPECT_EQ(Count(tree, wanted), 1) << wanted.role << " \"" << wanted.name << "\"\n" << Dump(tree);
  // Nothing the keyboard reaches goes unnamed.
  for (const Accessible& a : tree) {
    // The role check also passes over the nameless "end" entry.
    if (a.role == "text" || a.role == "scroll bar" || a.role == "push button" || a.role == "check box" ||
        a.role == "radio button") {
      EXPECT_FALSE(a.name.empty()) << "an unnamed " << a.role << "\n" << Dump(tree);
    }
  }

  const std::string window =
      server.Output("timeout 30 xdotool search --sync --onlyvisible --name '^Configure - picture.png - Brelvo$'");
  // The key goes to the window with the focus, so the focus must have arrived before Escape is
  // sent.
  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Escape");
  // Escape cancels the dialog, which ends the run with 1; closing the sheet window in the next
  // test ends it with 0.
  EXPECT_EQ(run.Wait(60), 1) << run.err();
}

TEST_F(ScreenReader, TheSheetWindowsPictureIsNamedWithItsFacts) {
  host_test::SavePicture(directory.file("picture.png"), 40, 30, display_test::Detail);
  BackgroundRun run = StartRead("sheet.png - Brelvo", {"picture.png", "-o", "sheet.png", "--accept", "--show"});
  const std::vector<Accessible> tree = AwaitTree(treePath(), run);
  ASSERT_FALSE(tree.empty()) << "no window for the screen reader: " << run.err();
  const std::string sheet = directory.file("sheet.png");
  // The wanted description starts after the symbol count and stops before what follows "JPEG ", so
  // neither is pinned, but version 10-L is.
  EXPECT_EQ(Count(tree, {"image", "Sheet of QR symbols, " + sheet, "symbols, version 10-L, JPEG ", ""}), 1) << Dump(tree);
  EXPECT_EQ(Count(tree, {"push button", "Open Folder", "", ""}), 1) << Dump(tree);
  const std::string window = server.Output("timeout 30 xdotool search --sync --onlyvisible --name '^sheet.png - Brelvo$'");
  server.Run("xdotool windowfocus --sync " + window);
  server.Key("Escape");
  EXPECT_EQ(run.Wait(60), 0) << run.err();
}

}  // namespace
