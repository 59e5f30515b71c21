# Cross build for 64-bit Windows in the Visual C++ ABI with Debian's clang and lld: the target
# x86_64-pc-windows-msvc, Wine's Universal CRT and Windows headers and import libraries
# (libwine-dev), and a libc++ built for this target from Debian's LLVM source
# (scripts/windows-libcxx), linked in statically.
#   apt-get install clang-16 lld-16 llvm-16 libwine-dev
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/clang-msvc-x86_64.cmake \
#         -DKORVALITH_WINDOWS_LIBCXX=<folder scripts/windows-libcxx printed>
# Without KORVALITH_WINDOWS_LIBCXX only C and the C++ of libc++'s own build can be compiled
# (scripts/windows-libcxx builds libc++ with this file).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(KORVALITH_LLVM_BIN /usr/lib/llvm-16/bin)
set(KORVALITH_WINDOWS_TRIPLE x86_64-pc-windows-msvc)
set(CMAKE_C_COMPILER ${KORVALITH_LLVM_BIN}/clang)
set(CMAKE_CXX_COMPILER ${KORVALITH_LLVM_BIN}/clang++)
set(CMAKE_C_COMPILER_TARGET ${KORVALITH_WINDOWS_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${KORVALITH_WINDOWS_TRIPLE})
set(CMAKE_LINKER ${KORVALITH_LLVM_BIN}/lld-link)
set(CMAKE_AR ${KORVALITH_LLVM_BIN}/llvm-ar)
set(CMAKE_RANLIB ${KORVALITH_LLVM_BIN}/llvm-ranlib)
set(CMAKE_RC_COMPILER ${KORVALITH_LLVM_BIN}/llvm-rc)
set(CMAKE_MT ${KORVALITH_LLVM_BIN}/llvm-mt)
set(CMAKE_DLLTOOL ${KORVALITH_LLVM_BIN}/llvm-dlltool)
set(CMAKE_OBJDUMP ${KORVALITH_LLVM_BIN}/llvm-objdump)

set(KORVALITH_WINE_INCLUDE /usr/include/wine/wine)
set(KORVALITH_WINE_LIB /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
get_filename_component(KORVALITH_UCRT_COMPAT ${CMAKE_CURRENT_LIST_DIR}/../windows/ucrt ABSOLUTE)

# The C headers: ours first (what Wine's lack for libc++), then Wine's. -idirafter keeps them
# behind libc++'s own headers, which wrap them. WCHAR is wchar_t, 16 bits here as on Windows
# (WINE_UNICODE_NATIVE; without it Wine's headers make it char16_t), and the compiler has
# structured exceptions (USE_COMPILER_EXCEPTIONS: GetExceptionCode() as in the Windows SDK).
set(_korvalith_c_headers
    "-nostdlibinc -D__WINE_PE_BUILD -DWINE_UNICODE_NATIVE -DUSE_COMPILER_EXCEPTIONS -idirafter ${KORVALITH_UCRT_COMPAT} -idirafter ${KORVALITH_WINE_INCLUDE}/msvcrt -idirafter ${KORVALITH_WINE_INCLUDE}/windows")
set(CMAKE_C_FLAGS_INIT "${_korvalith_c_headers}")
set(CMAKE_CXX_FLAGS_INIT "${_korvalith_c_headers} -D_LIBCPP_NO_VCRUNTIME")

# With the libc++ of scripts/windows-libcxx: its headers, and every program and DLL linked by lld
# against it, the start-up of cmake/windows/crt (korvalith_crt.lib), and the import libraries of
# the Universal CRT, the Visual C++ run time and Windows' kernel (__chkstk is ntdll's). The
# libraries the objects ask for by name (/DEFAULTLIB: msvcrt, oldnames) are Visual C++'s, which
# this build has not: /nodefaultlib.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVALITH_WINDOWS_LIBCXX)
if(KORVALITH_WINDOWS_LIBCXX)
    string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${KORVALITH_WINDOWS_LIBCXX}/include/c++/v1")
    # A target links a Windows library by name (ws2_32), which lld looks up as ws2_32.lib: Wine's
    # import libraries are named libws2_32.a, so a folder of links gives them the names lld seeks.
    set(_korvalith_import_libraries "${CMAKE_BINARY_DIR}/windows-import-libraries")
    if(NOT EXISTS "${_korvalith_import_libraries}/kernel32.lib")
        file(MAKE_DIRECTORY "${_korvalith_import_libraries}")
        file(GLOB _korvalith_wine_libraries RELATIVE "${KORVALITH_WINE_LIB}" "${KORVALITH_WINE_LIB}/lib*.a")
        foreach(_library IN LISTS _korvalith_wine_libraries)
            string(REGEX REPLACE "^lib(.*)\\.a$" "\\1.lib" _name "${_library}")
            file(CREATE_LINK "${KORVALITH_WINE_LIB}/${_library}" "${_korvalith_import_libraries}/${_name}" SYMBOLIC)
        endforeach()
    endif()
    set(_korvalith_runtime "-llibc++ -lkorvalith_crt -lucrtbase -lvcruntime140 -lkernel32 -lntdll")
    # In the cache: the platform module would otherwise put its own list (user32, oldnames ...) there.
    set(CMAKE_C_STANDARD_LIBRARIES "${_korvalith_runtime}" CACHE STRING "" FORCE)
    set(CMAKE_CXX_STANDARD_LIBRARIES "${_korvalith_runtime}" CACHE STRING "" FORCE)
    set(_korvalith_link "-fuse-ld=lld -nostdlib -Wno-unused-command-line-argument -L${KORVALITH_WINDOWS_LIBCXX}/lib -L${_korvalith_import_libraries} -Wl,/nodefaultlib")
    set(CMAKE_EXE_LINKER_FLAGS_INIT "${_korvalith_link} -Wl,/entry:mainCRTStartup")
    set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_korvalith_link}")
    set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_korvalith_link}")
endif()

set(CMAKE_FIND_ROOT_PATH ${KORVALITH_WINE_LIB})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
