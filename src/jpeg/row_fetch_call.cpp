#include "jpeg/row_fetch_call.h"

#if defined(__i386__)

#define BRELVO_STRINGIFY_INNER(x) #x
#define BRELVO_STRINGIFY(x) BRELVO_STRINGIFY_INNER(x)
#define BRELVO_ASM_NAME(name) BRELVO_STRINGIFY(__USER_LABEL_PREFIX__) #name

// A __cdecl function of six arguments: the row function and its five. It keeps
// its own stack pointer in ebp, which both conventions preserve, pushes the
// five arguments on a 16-byte boundary, calls, and restores the stack pointer
// from ebp, whatever the callee popped.
extern "C" std::int32_t BrelvoCallRowFunction(FetchRowFunction fetchRow, std::int32_t y, std::int32_t first,
                                              std::int32_t last, std::uint8_t* row, std::int32_t reserved);

asm(".text\n"
    ".p2align 4\n"
    ".globl " BRELVO_ASM_NAME(BrelvoCallRowFunction) "\n"
    BRELVO_ASM_NAME(BrelvoCallRowFunction) ":\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  andl $-16, %esp\n"
    "  subl $12, %esp\n"
    "  pushl 28(%ebp)\n"  // reserved
    "  pushl 24(%ebp)\n"  // row
    "  pushl 20(%ebp)\n"  // last
    "  pushl 16(%ebp)\n"  // first
    "  pushl 12(%ebp)\n"  // y
    "  call *8(%ebp)\n"
    "  movl %ebp, %esp\n"
    "  popl %ebp\n"
    "  ret\n");

std::int32_t CallFetchRow(FetchRowFunction fetchRow, std::int32_t y, std::int32_t first, std::int32_t last,
                          std::uint8_t* row, std::int32_t reserved) {
  return BrelvoCallRowFunction(fetchRow, y, first, last, row, reserved);
}

#else

// Elsewhere there is one calling convention.
std::int32_t CallFetchRow(FetchRowFunction fetchRow, std::int32_t y, std::int32_t first, std::int32_t last,
                          std::uint8_t* row, std::int32_t reserved) {
  return fetchRow(y, first, last, row, reserved);
}

#endif
