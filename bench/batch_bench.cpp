// 16 full version 40-L symbols: our parallel batch against the same 16 encoded
// one after another on one thread, and against libqrencode encoding the same
// payloads on 16 threads, all in this run. Prints both ratios.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qr/symbol_batch.h"
#include "qr/symbol_tables.h"
#include "ratio_reporter.h"
#include "win32.h"

namespace {

// Measures three ways of producing the same 16 symbols from one shared batch of fixed
// pseudo-random bytes, built on first use. Two cases give our encoder finished codewords, headers
// included, either as a whole plan in one call or symbol by symbol; the third gives libqrencode
// the bare payloads. Results are freed inside the timed loops, so releasing them counts on both
// sides. The reporter collects the times during the run and is then asked for ratios by case name.
constexpr int kSymbols = 16;
constexpr std::int32_t kVersionIndex = 39;
constexpr ErrorLevel kLevel = 0;
// Structured Append mode 4 bits, position 4, total 4, parity 8, then byte mode 4 and count 16: 40
// bits, so the payload starts on a byte boundary.
constexpr std::uint32_t kHeaderSize = 5;

// The record bytes of each symbol, and the plan that carries them as full
// Structured Append segments.
struct Batch {
  std::vector<std::vector<std::uint8_t>> payloads;
  std::unique_ptr<SegmentPlan> plan;
};

const Batch& TheBatch() {
  static const Batch batch = [] {
    Batch b;
    const std::uint32_t payload = SymbolCapacity(kVersionIndex, kLevel) - kHeaderSize;
    std::uint32_t state = 12345;
    for (int i = 0; i < kSymbols; ++i) {
      std::vector<std::uint8_t> bytes(payload);
      for (std::uint8_t& byte : bytes) {
        // Unsigned arithmetic wraps modulo 2^32. The top byte is taken because the low bits of
        // such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
      }
      b.payloads.push_back(std::move(bytes));
    }
    // The parity is the XOR of the whole message, not of one symbol, so all payloads must exist
    // before the first header is written.
    std::uint8_t parity = 0;
    for (const auto& p : b.payloads)
      for (std::uint8_t byte : p) parity ^= byte;
    b.plan = std::make_unique<SegmentPlan>();
    for (int i = 0; i < kSymbols; ++i) {
      std::uint8_t* out = b.plan->segments[i];
      // High nibble 3 is the mode, low nibble the position, so the last symbol gets 0x3F and a
      // 17th would spill into the mode.
      out[0] = static_cast<std::uint8_t>(0x30 + i);
      // The total is stored less one, 15 here. A parity of 0xA7 is split over two bytes: 0xFA,
      // then 0x74.
      out[1] = static_cast<std::uint8_t>(((kSymbols - 1) << 4) | (parity >> 4));
      out[2] = static_cast<std::uint8_t>(((parity & 0x0F) << 4) | 0x04);
      out[3] = static_cast<std::uint8_t>(payload >> 8);
      out[4] = static_cast<std::uint8_t>(payload);
      std::copy(b.payloads[i].begin(), b.payloads[i].end(), out + kHeaderSize);
      b.plan->lengths[i] = kHeaderSize + payload;
    }
    b.plan->levelIndex = kLevel;
    b.plan->versionIndex = kVersionIndex;
    b.plan->count = kSymbols;
    return b;
  }();
  return batch;
}

void OurBatch(benchmark::State& state) {
  const Batch& batch = TheBatch();
  // A private copy, since the call fills in bitmap handles and the batch is shared between cases.
  auto plan = std::make_unique<SegmentPlan>(*batch.plan);
  for (auto _ : state) {
    if (EncodeAllSymbols(plan.get()) != 1) {
      state.SkipWithError("batch failed");
      break;
    }
    for (int i = 0; i < kSymbols; ++i) GlobalFree(plan->bitmaps[i]);
  }
}

void OurSequential(benchmark::State& state) {
  const Batch& batch = TheBatch();
  const SegmentPlan& plan = *batch.plan;
  for (auto _ : state) {
    for (int i = 0; i < kSymbols; ++i) {
      SymbolBitmap bitmap = EncodeSymbolBitmap(plan.lengths[i], kLevel, plan.segments[i], kVersionIndex);
      if (bitmap == kSymbolBitmapFailure) {
        state.SkipWithError("symbol failed");
        break;
      }
      GlobalFree(bitmap);
    }
  }
}

void QrencodeThreads(benchmark::State& state) {
  const Batch& batch = TheBatch();
  for (auto _ : state) {
    QRcode* codes[kSymbols] = {};
    std::vector<std::thread> threads;
    threads.reserve(kSymbols);
    for (int i = 0; i < kSymbols; ++i) {
      // The index is captured by value because the loop goes on changing it. Each thread writes
      // only its own slot, so no lock is needed before the joins.
      threads.emplace_back([&, i] {
        const auto& payload = batch.payloads[i];
        codes[i] = QRcode_encodeData(static_cast<int>(payload.size()), payload.data(), kVersionIndex + 1, QR_ECLEVEL_L);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (QRcode* code : codes) {
      if (code == nullptr || code->version != kVersionIndex + 1) state.SkipWithError("libqrencode failed");
      QRcode_free(code);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  TakeSmokeFlag(argc, argv);
  AddCase("batch16_40L/ours_16_threads", benchmark::kMillisecond, {}, OurBatch);
  AddCase("batch16_40L/ours_one_thread", benchmark::kMillisecond, {}, OurSequential);
  AddCase("batch16_40L/libqrencode_16_threads", benchmark::kMillisecond, {}, QrencodeThreads);
  RatioReporter reporter;
  RunBenchmarks(argc, argv, reporter);
  std::printf("hardware_concurrency: %u\n", std::thread::hardware_concurrency());
  reporter.PrintRatio("ours 16 threads / libqrencode 16 threads: ", "batch16_40L/ours_16_threads",
                      "batch16_40L/libqrencode_16_threads", " (target <= 0.25)");
  reporter.PrintRatio("ours 16 threads / ours one thread:        ", "batch16_40L/ours_16_threads",
                      "batch16_40L/ours_one_thread");
  benchmark::Shutdown();
  return reporter.ExitStatus();
}
