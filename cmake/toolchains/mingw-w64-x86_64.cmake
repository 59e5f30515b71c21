# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers, posix-threads variant (the
# win32-threads variant has no std::thread):
#   apt-get install g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVALITH_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVALITH_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVALITH_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVALITH_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${KORVALITH_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${KORVALITH_MINGW_PREFIX}-objdump)

# Libraries and packages come only from the cross sysroot: nothing of the Linux system may be
# linked into a Windows binary. The few platform-neutral headers that the build takes from
# Debian's packages are added one by one in cmake/windows/ZeroMQImport.cmake.
set(CMAKE_FIND_ROOT_PATH /usr/${KORVALITH_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
