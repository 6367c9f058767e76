# Cross build for 32-bit Windows with the MinGW-w64 compilers (the POSIX thread variant, which
# GoogleTest needs). Tests run through Wine as the emulator.
#
#   cmake -S . -B build-win --toolchain cmake/mingw-i686.cmake && cmake --build build-win -j
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZIRKONA_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZIRKONA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZIRKONA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZIRKONA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZIRKONA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Doubles in SSE2 registers: with x87 doubles some sums round twice and the results differ from
# the 64-bit build; the scans need SSE2 anyway. Extended values stay on the x87 unit.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -ffp-contract=off")
# One file to copy: no MinGW runtime DLLs beside the program. The headers name Windows Vista (6.0),
# the oldest whose functions the programs import, so that an older one refuses them plainly; and
# the programs keep no per-user state a terminal server would have to give each session.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-static -Wl,--major-os-version,6,--minor-os-version,0,--major-subsystem-version,6,--minor-subsystem-version,0,--tsaware")

find_program(ZIRKONA_WINE wine)
if(ZIRKONA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZIRKONA_WINE})
endif()
