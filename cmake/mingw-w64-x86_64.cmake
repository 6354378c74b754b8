# Cross-building for 64-bit Windows with Debian's mingw-w64 (the POSIX threads variant, which
# C++ threads need), against the libraries that tools/build-windows.sh builds into
# build/windows/deps. The C and C++ runtimes are linked into every program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

if(NOT DEFINED KURVOLINO_WINDOWS_DEPS)
    set(KURVOLINO_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows/deps")
endif()
get_filename_component(KURVOLINO_WINDOWS_DEPS "${KURVOLINO_WINDOWS_DEPS}" ABSOLUTE)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple} ${KURVOLINO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries, and their static link lines.
set(ENV{PKG_CONFIG_LIBDIR} "${KURVOLINO_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# No link time in the PE headers, so that every build of a commit is the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# The build's own tools (the icon generator) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
