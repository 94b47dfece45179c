// Every input of the committed fuzzing corpus, fed to its target again: what
// the fuzzer once found must stay harmless in every build, the sanitizer build
// included, without clang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace {

struct Target {
  const char* corpus;
  int (*body)(const std::uint8_t*, std::size_t);
};

constexpr Target kTargets[] = {
    {"settings_file", FuzzSettingsFile},
    {"preview_jpeg", FuzzPreviewJpeg},
    {"command_line", FuzzCommandLine},
    {"sequence_join", FuzzSequenceJoin},
    {"picture_header", FuzzPictureHeader},
};

TEST(FuzzCorpus, EveryInputStaysHarmless) {
  for (const Target& target : kTargets) {
    const std::filesystem::path directory = std::filesystem::path(BRELVO_FUZZ_CORPUS) / target.corpus;
    std::error_code error;
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    ASSERT_FALSE(error) << directory << ": " << error.message();
    std::sort(inputs.begin(), inputs.end());
    EXPECT_GE(inputs.size(), 10u) << "the corpus of " << target.corpus << " is missing";
    for (const std::filesystem::path& input : inputs) {
      std::ifstream in(input, std::ios::binary);
      const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(target.body(bytes.data(), bytes.size()), 1) << input;
    }
  }
}

}  // namespace
