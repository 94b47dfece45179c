// One symbol with automatic mask choice from a full-capacity payload: our
// encoder against libqrencode (fixed version, 8-bit mode) and qrcodegen (fixed
// version, automatic mask), all in this run. Prints our time over each peer's.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <qrcodegen/qrcodegen.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qr/encode_symbol.h"
#include "ratio_reporter.h"

namespace {

// versionIndex counts from 0, so 39 stands for version 40, and the peers are given versionIndex +
// 1. The level is cast unchanged to both peers' enums, so its numbering must stay L 0, M 1, Q 2, H
// 3.
struct Case {
  const char* name;
  std::int32_t versionIndex;
  ErrorLevel level;
};

constexpr Case kCases[] = {{"1-L", 0, 0}, {"10-L", 9, 0}, {"25-M", 24, 1}, {"40-L", 39, 0}, {"40-H", 39, 3}};

// A linear congruential generator modulo 2^32, so a fixed seed gives the same payload on each run.
// The top byte is taken because the low bits of such a generator repeat after short periods.
std::vector<std::uint8_t> Random(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

// Ours takes the data codewords themselves: a segment of a whole export, with
// its header byte first, exactly the symbol's capacity.
std::vector<std::uint8_t> OurPayload(const Case& c) {
  std::vector<std::uint8_t> bytes =
      Random(SymbolCapacity(static_cast<std::uint32_t>(c.versionIndex), static_cast<std::uint32_t>(c.level)), 7);
  bytes[0] = 0x30;
  return bytes;
}

// The peers take the longest 8-bit payload the symbol holds: the capacity less
// the mode indicator and the 8- or 16-bit count.
std::vector<std::uint8_t> PeerPayload(const Case& c) {
  const std::uint32_t capacity =
      SymbolCapacity(static_cast<std::uint32_t>(c.versionIndex), static_cast<std::uint32_t>(c.level));
  // Below version 10 the header is 4 + 8 = 12 bits, which costs 2 bytes; from index 9 (version 10)
  // it is 4 + 16 = 20 bits, which costs 3.
  return Random(capacity - (c.versionIndex < 9 ? 2 : 3), 7);
}

void Ours(benchmark::State& state, Case c) {
  const std::vector<std::uint8_t> payload = OurPayload(c);
  // Allocated once outside the timed loop and reused by each encoding.
  auto builder = std::make_unique<SymbolBuilder>();
  for (auto _ : state) {
    if (EncodeSymbol(builder.get(), c.versionIndex, static_cast<std::uint32_t>(payload.size()), c.level,
                     payload.data()) != 1) {
      state.SkipWithError("encoding failed");
      // SkipWithError does not leave the loop by itself, hence the break.
      break;
    }
    benchmark::DoNotOptimize(builder->matrix.modules[0]);
  }
  if (builder->version != c.versionIndex) state.SkipWithError("encoded at another version");
}

void Libqrencode(benchmark::State& state, Case c) {
  const std::vector<std::uint8_t> payload = PeerPayload(c);
  for (auto _ : state) {
    QRcode* code = QRcode_encodeData(static_cast<int>(payload.size()), payload.data(), c.versionIndex + 1,
                                     static_cast<QRecLevel>(c.level));
    // Null is tested first, so the version is read only from a real symbol; QRcode_free accepts
    // null as well.
    if (code == nullptr || code->version != c.versionIndex + 1) {
      QRcode_free(code);
      state.SkipWithError("libqrencode failed");
      break;
    }
    benchmark::DoNotOptimize(code->data[0]);
    // The caller owns each symbol, so its release is part of the measured time.
    QRcode_free(code);
  }
}

void Qrcodegen(benchmark::State& state, Case c) {
  const std::vector<std::uint8_t> payload = PeerPayload(c);
  // The bytes are packed into a segment once, before timing starts.
  const std::vector<qrcodegen::QrSegment> segments = {qrcodegen::QrSegment::makeBytes(payload)};
  for (auto _ : state) {
    // Equal minimum and maximum pin the version, -1 asks for the automatic mask, and false keeps
    // the level from being raised when there is room.
    const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
        segments, static_cast<qrcodegen::QrCode::Ecc>(c.level), c.versionIndex + 1, c.versionIndex + 1, -1, false);
    if (code.getVersion() != c.versionIndex + 1) {
      state.SkipWithError("qrcodegen encoded at another version");
      break;
    }
    benchmark::DoNotOptimize(code.getMask());
  }
}

// Builds both the registered name and the key for looking up its time, such as encode_40-L/ours,
// so the two cannot drift apart.
std::string Name(const char* who, const Case& c) { return std::string("encode_") + c.name + "/" + who; }

}  // namespace

int main(int argc, char** argv) {
  TakeSmokeFlag(argc, argv);
  for (const Case& c : kCases) {
    AddCase(Name("ours", c), benchmark::kMicrosecond, {}, Ours, c);
    AddCase(Name("libqrencode", c), benchmark::kMicrosecond, {}, Libqrencode, c);
    AddCase(Name("qrcodegen", c), benchmark::kMicrosecond, {}, Qrcodegen, c);
  }
  RatioReporter reporter;
  RunBenchmarks(argc, argv, reporter);
  std::printf("hardware_concurrency: %u\n", std::thread::hardware_concurrency());
  for (const Case& c : kCases) {
    const double* ours = reporter.Time(Name("ours", c));
    const double* qrencode = reporter.Time(Name("libqrencode", c));
    const double* qrcodegen = reporter.Time(Name("qrcodegen", c));
    // Without our time there is no ratio, so the row is dropped; a missing peer only leaves its
    // own figure blank.
    if (ours == nullptr) continue;
    std::printf("%-5s ours / libqrencode: ", c.name);
    // Below 1 means ours is faster: 20 against 100 microseconds prints 0.200.
    if (qrencode != nullptr) std::printf("%.3f", *ours / *qrencode);
    std::printf("   ours / qrcodegen: ");
    if (qrcodegen != nullptr) std::printf("%.3f", *ours / *qrcodegen);
    std::printf("%s\n", std::strcmp(c.name, "40-L") == 0 ? "   (target against libqrencode <= 0.2)" : "");
  }
  benchmark::Shutdown();
  return reporter.ExitStatus();
}
