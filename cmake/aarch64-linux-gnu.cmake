# Cross-building for 64-bit ARM (Debian's arm64, as on a Raspberry Pi 4 or 5) with Debian's cross
# toolchain, against the arm64 libraries installed beside the amd64 ones (multiarch). Programs
# built here run on this machine under qemu-user, which ctest and the test discovery use too.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(arm64_triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${arm64_triple}-gcc)
set(CMAKE_CXX_COMPILER ${arm64_triple}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${arm64_triple})

set(CMAKE_FIND_ROOT_PATH /usr/${arm64_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config sees only the arm64 libraries' .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${arm64_triple}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)

# The package's architecture, and dpkg-shlibdeps reading the arm64 libraries' symbols.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
