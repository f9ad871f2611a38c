# Cross build for 64-bit ARM Linux with Debian's cross compiler and the arm64 libraries
# installed through multiarch (/usr/lib/aarch64-linux-gnu). Programs built here run under
# qemu-aarch64, which ctest and gtest discovery use through CMAKE_CROSSCOMPILING_EMULATOR.
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# The window, GL and audio back ends are off here (their arm64 development packages do not
# install beside the x86-64 ones); see TAPHEAP_DESKTOP_BACKENDS.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(TAPHEAP_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
# The arm64 loader and libraries sit in the host's multiarch folders, so qemu needs no
# separate sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAPHEAP_QEMU_AARCH64})

# Libraries and configs of the target architecture only; programs (pkg-config, the
# emulator) from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

set(TAPHEAP_DESKTOP_BACKENDS OFF CACHE BOOL "Build the SDL window, GL and audio back ends")
set(TAPHEAP_BENCH OFF CACHE BOOL "Build the benchmarks")
