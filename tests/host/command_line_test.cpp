// The brelvo program's command line and its --ui scripts.
#include "host/cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ParseCommandLine's return value and its two outputs, held together by value so that a test can
// look at one field of a temporary, as in Parse({"--show"}).options.dialogMode.
struct ParseResult {
  int ok;
  HostOptions options;
  std::string error;
};

ParseResult Parse(std::vector<const char*> words) {
  // The program's name goes in front as argv[0], so the cases list only what a user types after
  // it: {"--scale", "0"} becomes three words. The array has no null pointer after its last word,
  // unlike the argv that main gets, so the count is the only sign of where it ends.
  words.insert(words.begin(), "brelvo");
  ParseResult result{};
  result.ok = ParseCommandLine(static_cast<int>(words.size()), words.data(), result.options, result.error);
  return result;
}

TEST(CommandLine, NoArgumentsMeansSamplePictureDefaultsAndTheDialogInAWindow) {
  const ParseResult result = Parse({});
  ASSERT_EQ(result.ok, 1);
  EXPECT_TRUE(result.options.picturePath.empty());
  EXPECT_TRUE(result.options.sheetPath.empty());
  EXPECT_TRUE(result.options.filterPath.empty());
  EXPECT_EQ(result.options.scale, kDefaultScale);
  EXPECT_EQ(result.options.dialogMode, DialogMode::window);
  EXPECT_FALSE(result.options.showSheet);
  EXPECT_FALSE(result.options.showHelp);
}

// --show stands before the mode option in one line and after it in the other, as it must not
// replace the mode they set. On its own it leaves the dialog in a window.
TEST(CommandLine, AcceptAndScriptPlayTheDialogAndShowGoesWithEither) {
  const ParseResult accept = Parse({"--show", "--accept"});
  ASSERT_EQ(accept.ok, 1) << accept.error;
  EXPECT_EQ(accept.options.dialogMode, DialogMode::acceptAsOpened);
  EXPECT_TRUE(accept.options.showSheet);
  const ParseResult script = Parse({"--ui", "ok", "--show"});
  ASSERT_EQ(script.ok, 1) << script.error;
  EXPECT_EQ(script.options.dialogMode, DialogMode::script);
  EXPECT_TRUE(script.options.showSheet);
  EXPECT_EQ(Parse({"--show"}).options.dialogMode, DialogMode::window);
}

// The picture stands between options, so a value taken for a picture, or a picture taken for a
// value, shows up here. level=Q gives 2, its place in L, M, Q, H counted from 0.
TEST(CommandLine, EveryOptionLandsInItsField) {
  const ParseResult result =
      Parse({"-o", "out/s.png", "photo.jpg", "--scale", "7", "--filter", "lib/f.so", "--ui", "level=Q ok"});
  ASSERT_EQ(result.ok, 1) << result.error;
  EXPECT_EQ(result.options.picturePath, "photo.jpg");
  EXPECT_EQ(result.options.sheetPath, "out/s.png");
  EXPECT_EQ(result.options.filterPath, "lib/f.so");
  EXPECT_EQ(result.options.scale, 7);
  EXPECT_EQ(result.options.dialogMode, DialogMode::script);
  ASSERT_EQ(result.options.uiScript.size(), 2u);
  EXPECT_EQ(result.options.uiScript[0].kind, UiActionKind::level);
  EXPECT_EQ(result.options.uiScript[0].value, 2);
  EXPECT_EQ(result.options.uiScript[1].kind, UiActionKind::ok);
  EXPECT_FALSE(result.options.sheetsBeside);
  // --beside is tried in a line of its own because it and -o exclude each other.
  EXPECT_TRUE(Parse({"--beside", "a.png", "b.png"}).options.sheetsBeside);
}

TEST(CommandLine, TheToolOptionsLandInTheirFields) {
  struct Case {
    std::vector<const char*> words;
    // Filled by position in the table below: showVersion, quiet, json, fitSymbols, fitVersion.
    // Swapping two bool fields of ToolOptions would shift these values without a compile error.
    ToolOptions expected;
    std::vector<UiActionKind> script;  // what is left of --ui to play
  };
  // fitSymbols is 0 when --fit is absent and 16 when it has no number. In the last row
  // version=auto sets fitVersion and is taken out of the script, so three words leave two actions
  // to play.
  const std::vector<Case> cases = {
      {{"--version"}, {true, false, false, 0, false}, {}},
      {{"-V"}, {true, false, false, 0, false}, {}},
      {{"-q", "a.png"}, {false, true, false, 0, false}, {}},
      {{"--quiet"}, {false, true, false, 0, false}, {}},
      {{"--json"}, {false, false, true, 0, false}, {}},
      {{"--fit"}, {false, false, false, 16, false}, {}},
      {{"--fit=1"}, {false, false, false, 1, false}, {}},
      {{"--fit=16", "--json", "-q"}, {false, true, true, 16, false}, {}},
      {{"--ui", "level=M version=auto ok", "--fit=4"}, {false, false, false, 4, true},
       {UiActionKind::level, UiActionKind::ok}},
  };
  for (const Case& c : cases) {
    const ParseResult result = Parse(c.words);
    ASSERT_EQ(result.ok, 1) << c.words[0] << ": " << result.error;
    const ToolOptions& tool = result.options.tool;
    EXPECT_EQ(tool.showVersion, c.expected.showVersion) << c.words[0];
    EXPECT_EQ(tool.quiet, c.expected.quiet) << c.words[0];
    EXPECT_EQ(tool.json, c.expected.json) << c.words[0];
    EXPECT_EQ(tool.fitSymbols, c.expected.fitSymbols) << c.words[0];
    EXPECT_EQ(tool.fitVersion, c.expected.fitVersion) << c.words[0];
    ASSERT_EQ(result.options.uiScript.size(), c.script.size()) << c.words[0];
    for (std::size_t i = 0; i < c.script.size(); ++i) EXPECT_EQ(result.options.uiScript[i].kind, c.script[i]);
  }
}

// The 2 belongs to --scale and must not appear among the pictures. picturePath stays the first
// entry of picturePaths.
TEST(CommandLine, SeveralPicturesAreKeptInOrder) {
  const ParseResult result = Parse({"a.jpg", "--scale", "2", "b.png", "c.gif"});
  ASSERT_EQ(result.ok, 1) << result.error;
  EXPECT_EQ(result.options.picturePaths, (std::vector<std::string>{"a.jpg", "b.png", "c.gif"}));
  EXPECT_EQ(result.options.picturePath, "a.jpg");
}

TEST(CommandLine, HelpIsRecognisedInBothSpellings) {
  EXPECT_TRUE(Parse({"--help"}).options.showHelp);
  EXPECT_TRUE(Parse({"-h"}).options.showHelp);
}

TEST(CommandLine, BadLinesAreRefusedWithAMessageNamingTheProblem) {
  struct Case {
    std::vector<const char*> words;
    // A piece the message must contain, not the whole of it, so the wording around it may change.
    const char* mentioned;
  };
  // Numbers are tried just outside their range: --fit takes 1 to 16, so 0 and 17 are refused. With
  // --fit a script has to end with ok, so level=M cancel is refused there, though without --fit a
  // script may end with cancel.
  const std::vector<Case> cases = {
      {{"--scale"}, "--scale needs a value"},
      {{"--scale", "0"}, "--scale"},
      {{"--scale", "17"}, "--scale"},
      {{"--scale", "3x"}, "'3x'"},
      {{"--scale", ""}, "--scale"},
      {{"-o"}, "-o needs a value"},
      {{"-o", ""}, "-o"},
      {{"--filter"}, "--filter needs a value"},
      {{"--ui"}, "--ui needs a value"},
      {{"--ui", "quality=50"}, "must end with ok or cancel"},
      {{"--accept", "--ui", "ok"}, "exclude each other"},
      {{"--ui", "ok", "--accept"}, "exclude each other"},
      {{"--ui", "ok", "--ui", "cancel"}, "once"},
      {{"a.png", "b.png", "-o", "s.png"}, "-o names one sheet, but 2 pictures"},
      {{"-", "a.png", "-"}, "standard input (-) can give one picture only"},
      {{"--json", "-o", "-"}, "--json and -o - would both write to standard output"},
      {{"--beside", "-o", "s.png"}, "-o and --beside exclude each other"},
      {{"--fit=0"}, "--fit=N takes a number of symbols from 1 to 16, not '0'"},
      {{"--fit=17"}, "not '17'"},
      {{"--fit="}, "--fit=N"},
      {{"--fit=4x"}, "not '4x'"},
      {{"--ui", "version=auto ok"}, "version=auto needs --fit"},
      {{"--fit", "--ui", "level=M cancel"}, "must end with ok"},
      {{"--fit", "--ui", "version=auto"}, "must end with ok or cancel"},
      {{"--quality", "5"}, "unknown option '--quality'"},
  };
  for (const Case& c : cases) {
    const ParseResult result = Parse(c.words);
    EXPECT_EQ(result.ok, 0) << c.mentioned;
    EXPECT_NE(result.error.find(c.mentioned), std::string::npos) << result.error;
  }
}

TEST(CommandLine, DefaultSheetPathIsThePictureStemInTheCurrentDirectory) {
  // Only the last extension goes, so cat.large.png keeps cat.large. A dot in a directory name or
  // at the start of the file name begins no extension, and a path that ends in a slash has no name
  // to use, so picture stands in.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"photo.jpg", "photo-sheet.png"},
      {"/home/u/pics/cat.large.png", "cat.large-sheet.png"},
      {"dir.d/noext", "noext-sheet.png"},
      {".hidden", ".hidden-sheet.png"},
      {"dir/", "picture-sheet.png"},
  };
  for (const auto& [picture, sheet] : cases) EXPECT_EQ(DefaultSheetPath(picture), sheet) << picture;
}

TEST(UiScript, EveryWordBecomesItsAction) {
  std::vector<UiAction> actions;
  std::string error;
  ASSERT_EQ(ParseUiScript("quality=0 smoothing=100 version=40 version=1 sampling=2 level=L level=H progressive "
                          "grayscale protect 1x 2x preview cancel",
                          actions, error),
            1)
      << error;
  // Repeated words stay separate actions in script order, so version=40 and version=1 both appear.
  // level counts from 0 for L to 3 for H, and the words without a value carry 0.
  const std::vector<std::pair<UiActionKind, int>> expected = {
      {UiActionKind::quality, 0},   {UiActionKind::smoothing, 100}, {UiActionKind::version, 40},
      {UiActionKind::version, 1},   {UiActionKind::sampling, 2},    {UiActionKind::level, 0},
      {UiActionKind::level, 3},     {UiActionKind::progressive, 0}, {UiActionKind::grayscale, 0},
      {UiActionKind::protect, 0},   {UiActionKind::ratio1x, 0},     {UiActionKind::ratio2x, 0},
      {UiActionKind::preview, 0},   {UiActionKind::cancel, 0},
  };
  ASSERT_EQ(actions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actions[i].kind, expected[i].first) << i;
    EXPECT_EQ(actions[i].value, expected[i].second) << i;
  }
}

TEST(UiScript, ExtraSpacesBetweenWordsDoNotMatter) {
  std::vector<UiAction> actions;
  std::string error;
  ASSERT_EQ(ParseUiScript("  level=M \t ok ", actions, error), 1) << error;
  EXPECT_EQ(actions.size(), 2u);
}

TEST(UiScript, BadScriptsAreRefusedBeforeAnythingRuns) {
  // Words are matched with their case, so OK and level=l are refused. level=LM shows that the
  // whole value counts, not its first letter, and smoothing=5.5 that digits followed by other text
  // are no number.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "must end with ok or cancel"},
      {"   ", "must end with ok or cancel"},
      {"quality=60 protect", "must end with ok or cancel"},
      {"ok protect", "'protect' comes after"},
      {"cancel ok", "'ok' comes after"},
      {"quality=101 ok", "quality=101"},
      {"quality=-1 ok", "quality=-1"},
      {"quality= ok", "quality="},
      {"smoothing=5.5 ok", "smoothing=5.5"},
      {"version=0 ok", "from 1 to 40"},
      {"version=41 ok", "from 1 to 40"},
      {"sampling=3 ok", "0, 1 or 2"},
      {"level=l ok", "L, M, Q or H"},
      {"level=LM ok", "L, M, Q or H"},
      {"colour=red ok", "unknown action 'colour=red'"},
      {"OK", "unknown action 'OK'"},
      {"3x ok", "unknown action '3x'"},
  };
  for (const auto& [script, mentioned] : cases) {
    // A fresh list for each script, so that an empty one afterwards shows this call left nothing
    // behind. That matters for scripts such as quality=60 protect, whose words are good by
    // themselves and which are refused only for the missing ending.
    std::vector<UiAction> actions;
    std::string error;
    EXPECT_EQ(ParseUiScript(script, actions, error), 0) << script;
    EXPECT_TRUE(actions.empty()) << script;
    EXPECT_NE(error.find(mentioned), std::string::npos) << script << ": " << error;
  }
}

}  // namespace
