# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake -DZIRKONA_BENCH=OFF
# The tests run under qemu-user (Debian's qemu-user) as CTest's emulator, with the target's
# libraries from the cross toolchain's sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(ZIRKONA_AARCH64_SYSROOT /usr/aarch64-linux-gnu CACHE PATH "The aarch64 libraries the emulator runs with")
set(CMAKE_FIND_ROOT_PATH ${ZIRKONA_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A full path: the whole-run tests start the program through it with execve.
find_program(ZIRKONA_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZIRKONA_QEMU_AARCH64} -L ${ZIRKONA_AARCH64_SYSROOT})
