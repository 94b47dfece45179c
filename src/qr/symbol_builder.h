// The working record of one symbol encoding and its module matrix.
#pragma once

#include <cstdint>

constexpr int kModuleMatrixSize = 31488;

// The values of a module while the symbol is built. Bit 0 is the colour (set:
// light) and bit 1 marks a function module, which masking leaves alone. A free
// module reads as light data until placement writes it; the finished symbol
// holds only the two data values, as its dark and light modules.
constexpr std::uint8_t kDarkDataModule = 0;
constexpr std::uint8_t kLightDataModule = 1;
constexpr std::uint8_t kDarkFunctionModule = 2;
constexpr std::uint8_t kLightFunctionModule = 3;
constexpr std::uint8_t kFreeModule = kLightDataModule;
constexpr std::uint8_t kModuleLightBit = 1;
constexpr std::uint8_t kModuleFunctionBit = 2;
static_assert((kLightDataModule & kModuleLightBit) != 0 && (kLightFunctionModule & kModuleLightBit) != 0);
static_assert((kDarkFunctionModule & kModuleFunctionBit) != 0 && (kLightFunctionModule & kModuleFunctionBit) != 0);
static_assert((kDarkDataModule | kLightDataModule) < kModuleFunctionBit);

struct ModuleMatrix {
  std::uint8_t modules[kModuleMatrixSize];
};

struct SymbolBuilder {
  std::int32_t version;
  std::int32_t level;
  std::int32_t eccIndex;
  std::int32_t side;
  std::int32_t cursorColumn;
  std::int32_t cursorRow;
  std::int32_t rowStep;
  std::int32_t moduleCount;
  std::uint8_t* cursorPosition;
  std::uint8_t blockBuffer[4000];
  std::uint8_t eccBuffer[2450];
  std::uint8_t dataBuffer[3000];
  ModuleMatrix matrix;
};
