// The inputs an outsider controls, each as one fuzz target body: the settings
// file's bytes, the temporary JPEG's bytes as the preview decode reads them,
// the host's command line with its --ui script, the symbols brelvo-read's
// readers hand it, joined and checked, and a picture file's bytes through the
// header-first check both programs make. libFuzzer calls them
// through fuzzer_main.cpp; the corpus replay test feeds them every file of the
// committed corpus. Each returns 1 when what it checks after the call holds,
// 0 when it found a fault (the caller aborts or fails).
#pragma once

#include <cstddef>
#include <cstdint>

int FuzzSettingsFile(const std::uint8_t* data, std::size_t size);
int FuzzPreviewJpeg(const std::uint8_t* data, std::size_t size);
int FuzzCommandLine(const std::uint8_t* data, std::size_t size);
int FuzzSequenceJoin(const std::uint8_t* data, std::size_t size);
int FuzzPictureHeader(const std::uint8_t* data, std::size_t size);
