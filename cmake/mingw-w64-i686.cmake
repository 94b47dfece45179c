# Cross build for 32-bit Windows with Debian's MinGW-w64 toolchain:
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(BRELVO_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${BRELVO_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${BRELVO_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${BRELVO_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${BRELVO_MINGW_PREFIX}-objdump)
set(CMAKE_OBJCOPY ${BRELVO_MINGW_PREFIX}-objcopy)

# Libraries and headers come from the cross root (and the prefixes named in
# CMAKE_PREFIX_PATH), never from the build machine's /usr; programs run on the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BRELVO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
