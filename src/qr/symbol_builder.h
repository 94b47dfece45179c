// The working record of one symbol encoding and its module matrix.
#pragma once

#include <cstdint>

constexpr int kModuleMatrixSize = 31488;

// Module values: 0 dark data, 1 free or light data, 2 dark function, 3 light function.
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
