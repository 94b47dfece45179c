// The codeword stream: data, padding, Reed-Solomon blocks, marking and
// interleaving, read back out of finished symbols.
#include <gtest/gtest.h>

#include <vector>

#include "qr/codeword_stream.h"
#include "qr/encode_symbol.h"
#include "support/symbol_probe.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kExampleData = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                            0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
const Bytes kExampleEcc = {0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(CodewordStream, StandardVersion1MExample) {
  struct Case {
    const char* name;
    Bytes input;
    std::uint8_t firstPlaced;
  };
  const Case kCases[] = {
      {"marking off", {0xFF, 0x10, 0x20, 0x0C, 0x56, 0x61, 0x80}, 0x10},
      {"marking on", {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80},
       static_cast<std::uint8_t>(0x10 ^ static_cast<std::uint8_t>(MarkingText[1]))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto b = qr_test::NewBuilder();
    ASSERT_EQ(EncodeSymbol(b.get(), 0, 6, 1, c.input.data()), 1);
    EXPECT_EQ(b->version, 0);
    EXPECT_EQ(Bytes(b->dataBuffer, b->dataBuffer + 16), kExampleData);
    // The error correction protects the unmarked data either way.
    EXPECT_EQ(Bytes(b->eccBuffer, b->eccBuffer + 10), kExampleEcc);
    const qr_test::ReadBack read = qr_test::ReadSymbol(*b);
    ASSERT_GE(read.mask, 0);
    Bytes expected = Concat(kExampleData, kExampleEcc);
    expected[0] = c.firstPlaced;
    EXPECT_EQ(read.codewords, expected);
  }
}

TEST(CodewordStream, ComputeEccOfTheExampleAndOfZeros) {
  std::uint8_t out[30];
  ComputeEcc(1, 16, kExampleData.data(), out);
  EXPECT_EQ(Bytes(out, out + 10), kExampleEcc);
  const Bytes zeros(123, 0);
  for (std::int32_t eccIndex = 0; eccIndex < 13; ++eccIndex) {
    std::fill(std::begin(out), std::end(out), 0x5A);
    ComputeEcc(eccIndex, 123, zeros.data(), out);
    for (int k = 0; k < EccLengthTable[eccIndex]; ++k) EXPECT_EQ(out[k], 0) << eccIndex << ", " << k;
    // Nothing past the block's n codewords is written.
    for (int k = EccLengthTable[eccIndex]; k < 30; ++k) EXPECT_EQ(out[k], 0x5A) << eccIndex << ", " << k;
  }
}

// Every version and level, marking on and off: the placed stream is the
// interleaved blocks with their own division's error correction, and the
// marking touches exactly the first codeword of every block.
TEST(CodewordStream, EveryVersionAndLevelPlacesTheInterleavedMarkedStream) {
  for (std::int32_t v = 0; v < kVersionCount; ++v) {
    for (ErrorLevel level = 0; level < kLevelCount; ++level) {
      const std::uint32_t capacity = SymbolCapacity(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(level));
      // The first byte is a Structured Append header, as in every export.
      Bytes data = qr_test::RandomBytes(capacity - static_cast<std::uint32_t>(level),
                                    static_cast<std::uint32_t>(v + 100 * level));
      data[0] = 0x30;
      for (bool marking : {true, false}) {
        SCOPED_TRACE(testing::Message() << "version " << v + 1 << " level " << level << (marking ? " marked" : ""));
        Bytes input = data;
        if (!marking) input.insert(input.begin(), 0xFF);
        auto b = qr_test::NewBuilder();
        ASSERT_EQ(EncodeSymbol(b.get(), v, static_cast<std::uint32_t>(data.size()), level, input.data()), 1);
        const qr_test::ReadBack read = qr_test::ReadSymbol(*b);
        ASSERT_GE(read.mask, 0);
        ASSERT_EQ(read.codewords, qr_test::ExpectedStream(v, level, qr_test::Padded(data, v, level), marking));
      }
    }
  }
}

TEST(CodewordStream, InterleavingWithAndWithoutLongBlocks) {
  struct Case {
    const char* name;
    std::int32_t versionIndex;
    ErrorLevel level;
    Bytes expectedData;  // data part of the stream, as indexes into the data codewords
  };
  Bytes fiveQ;  // blocks start at 0, 15, 30 and 46; the long ones have a column 15
  for (int j = 0; j < 15; ++j)
    for (int start : {0, 15, 30, 46}) fiveQ.push_back(static_cast<std::uint8_t>(start + j));
  fiveQ.push_back(45);
  fiveQ.push_back(61);
  Bytes threeQ;  // two blocks of 17, both with a column 16
  for (int j = 0; j < 17; ++j)
    for (int start : {0, 17}) threeQ.push_back(static_cast<std::uint8_t>(start + j));
  const Case kCases[] = {{"version 5-Q", 4, 2, fiveQ}, {"version 3-Q", 2, 2, threeQ}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t capacity = SymbolCapacity(static_cast<std::uint32_t>(c.versionIndex), static_cast<std::uint32_t>(c.level));
    ASSERT_EQ(c.expectedData.size(), capacity);
    Bytes input = {0xFF};
    for (std::uint32_t i = 0; i < capacity; ++i) input.push_back(static_cast<std::uint8_t>(i));
    auto b = qr_test::NewBuilder();
    ASSERT_EQ(EncodeSymbol(b.get(), 0, capacity, c.level, input.data()), 1);
    ASSERT_EQ(b->version, c.versionIndex);
    const qr_test::ReadBack read = qr_test::ReadSymbol(*b);
    ASSERT_GE(read.codewords.size(), capacity);
    EXPECT_EQ(Bytes(read.codewords.begin(), read.codewords.begin() + capacity), c.expectedData);
  }
  // Marked, the first four placed codewords of 5-Q carry characters 1 to 4.
  Bytes input(62, 0x30);
  auto b = qr_test::NewBuilder();
  ASSERT_EQ(EncodeSymbol(b.get(), 4, 62, 2, input.data()), 1);
  const qr_test::ReadBack read = qr_test::ReadSymbol(*b);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(read.codewords[k], 0x30 ^ MarkingText[k + 1]) << k;
  EXPECT_EQ(read.codewords[4], 0x30);
}

TEST(CodewordStream, VersionChoicePaddingAndRefusals) {
  struct Case {
    const char* name;
    std::uint32_t length;
    ErrorLevel level;
    std::int32_t request;
    std::int32_t result;
    std::int32_t version;  // when encoded
    std::uint32_t pads;    // pad codewords after the data
  };
  const Case kCases[] = {
      {"exactly full", 19, 0, 0, 1, 0, 0},
      {"one pad", 18, 0, 0, 1, 0, 1},
      {"two pads", 17, 0, 0, 1, 0, 2},
      {"empty", 0, 0, 0, 1, 0, 19},
      {"empty, largest version", 0, 3, 39, 1, 39, 1276},
      {"too long for version 1 moves up", 20, 0, 0, 1, 1, 14},
      {"request above the fit", 20, 0, 9, 1, 9, 254},
      {"request below the fit", 100, 0, 3, 0, 0, 0},
      {"no request finds the fit", 100, 0, 0, 1, 4, 8},
      {"over L capacity", 2957, 0, 0, 0, 0, 0},
      {"over L capacity with request", 2957, 0, 39, 0, 0, 0},
      {"over H capacity", 1277, 3, 0, 0, 0, 0},
      {"full H", 1276, 3, 0, 1, 39, 0},
      {"request past version 40", 10, 0, 40, 0, 0, 0},
      {"negative request", 10, 0, -1, 0, 0, 0},
      {"level past H", 10, 4, 0, 0, 0, 0},
      {"negative level", 10, -1, 0, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The input is exactly as long as it claims, so any read past it is caught.
    Bytes input = qr_test::RandomBytes(c.length + 1, c.length);
    input[0] = 0xFF;
    auto b = qr_test::NewBuilder();
    ASSERT_EQ(EncodeSymbol(b.get(), c.request, c.length, c.level, input.data()), c.result);
    if (c.result == 0) continue;
    EXPECT_EQ(b->version, c.version);
    EXPECT_EQ(b->side, 4 * c.version + 21);
    const std::uint32_t capacity = SymbolCapacity(static_cast<std::uint32_t>(c.version), static_cast<std::uint32_t>(c.level));
    ASSERT_EQ(capacity, c.length + c.pads);
    EXPECT_EQ(Bytes(b->dataBuffer, b->dataBuffer + c.length), Bytes(input.begin() + 1, input.end()));
    for (std::uint32_t i = 0; i < c.pads; ++i) EXPECT_EQ(b->dataBuffer[c.length + i], i % 2 ? 0x11 : 0xEC) << i;
    // A finished symbol holds nothing but dark and light.
    for (std::uint8_t m : qr_test::Modules(*b)) ASSERT_LE(m, 1);
  }
}

TEST(CodewordStream, EmptyInputStillReadsItsFirstByteForTheMarker) {
  for (std::uint8_t first : {std::uint8_t{0xFF}, std::uint8_t{0x30}}) {
    const Bytes input = {first};
    auto b = qr_test::NewBuilder();
    ASSERT_EQ(EncodeSymbol(b.get(), 0, 0, 0, input.data()), 1);
    const qr_test::ReadBack read = qr_test::ReadSymbol(*b);
    ASSERT_FALSE(read.codewords.empty());
    const std::uint8_t expected = first == 0xFF ? 0xEC : 0xEC ^ MarkingText[1];
    EXPECT_EQ(read.codewords[0], expected);
  }
}

}  // namespace
