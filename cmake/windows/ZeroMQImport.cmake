# The dependencies of the Windows cross build, under the target names that the Linux and MSVC
# builds get from find_package: cppzmq (with libzmq), nlohmann_json::nlohmann_json and, for the
# tool, CLI11::CLI11.
#
# Headers: those of ZeroMQ, cppzmq, nlohmann JSON and CLI11 are platform-neutral, so the build uses
# Debian's. They lie in /usr/include among the Linux system headers, which must never reach a
# Windows compile (a missing Windows header would silently resolve to a glibc one), so the build
# points at a directory of links to exactly these headers instead of at /usr/include.
#
# Library: no Windows ZeroMQ is packaged. With KORVALITH_WINDOWS_ZEROMQ, the folder that
# scripts/windows-zeromq built from Debian's source, the build links that libzmq's import library and
# puts its DLLs into bin/ beside the programs, which then run (under Wine: scripts/windows-tests).
# Without it, the toolchain's dlltool makes an import library from libzmq.def: the binaries link and can
# be checked, and load the ZeroMQ DLL of that name at run time; for the plugin, the one the server
# ships beside its own binary.

set(KORVALITH_WINDOWS_ZEROMQ "" CACHE PATH
    "Windows ZeroMQ built by scripts/windows-zeromq (bin/, lib/, include/); empty: link libzmq.def")
set(KORVALITH_ZMQ_DLL_NAME "libzmq.dll" CACHE STRING
    "File name of the ZeroMQ DLL that the Windows binaries import (the server's own ZeroMQ DLL)")
set(KORVALITH_DEBIAN_INCLUDE_DIR "/usr/include" CACHE PATH
    "Where Debian's libzmq3-dev, cppzmq-dev, nlohmann-json3-dev and libcli11-dev put their headers")

# --- Headers ---------------------------------------------------------------------------------
set(_korvalithHeaderDir "${CMAKE_BINARY_DIR}/debian-headers")
file(MAKE_DIRECTORY "${_korvalithHeaderDir}")
foreach(_header zmq.h zmq.hpp zmq_addon.hpp nlohmann CLI)
    set(_source "${KORVALITH_DEBIAN_INCLUDE_DIR}/${_header}")
    if(NOT EXISTS "${_source}")
        message(FATAL_ERROR "${_source} is missing: install libzmq3-dev, cppzmq-dev, "
            "nlohmann-json3-dev and libcli11-dev")
    endif()
    file(CREATE_LINK "${_source}" "${_korvalithHeaderDir}/${_header}" SYMBOLIC)
endforeach()

# --- ZeroMQ import library -------------------------------------------------------------------
if(KORVALITH_WINDOWS_ZEROMQ)
    set(_korvalithZmqImportLibrary "${KORVALITH_WINDOWS_ZEROMQ}/lib/libzmq.dll.a")
    if(NOT EXISTS "${_korvalithZmqImportLibrary}"
            OR NOT EXISTS "${KORVALITH_WINDOWS_ZEROMQ}/bin/${KORVALITH_ZMQ_DLL_NAME}")
        message(FATAL_ERROR "${KORVALITH_WINDOWS_ZEROMQ} holds no ${KORVALITH_ZMQ_DLL_NAME} with its "
            "import library: build it with scripts/windows-zeromq")
    endif()
    file(GLOB _korvalithZmqDlls "${KORVALITH_WINDOWS_ZEROMQ}/bin/*.dll")
    file(COPY ${_korvalithZmqDlls} DESTINATION "${CMAKE_BINARY_DIR}/bin")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_korvalithZmqDlls})
else()
    set(_korvalithZmqDef "${CMAKE_CURRENT_LIST_DIR}/libzmq.def")
    set(_korvalithZmqImportLibrary "${CMAKE_BINARY_DIR}/lib/static/libzmq.dll.a")
    find_program(KORVALITH_DLLTOOL NAMES ${CMAKE_DLLTOOL} x86_64-w64-mingw32-dlltool dlltool REQUIRED)
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/lib/static")
    execute_process(
        # The short options, which GNU's dlltool and llvm-dlltool both take.
        COMMAND "${KORVALITH_DLLTOOL}" -m i386:x86-64
            -d "${_korvalithZmqDef}"
            -D "${KORVALITH_ZMQ_DLL_NAME}"
            -l "${_korvalithZmqImportLibrary}"
        RESULT_VARIABLE _result
        ERROR_VARIABLE _error
    )
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "dlltool could not make the ZeroMQ import library: ${_error}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_korvalithZmqDef}")
endif()

add_library(libzmq UNKNOWN IMPORTED)
set_target_properties(libzmq PROPERTIES
    IMPORTED_LOCATION "${_korvalithZmqImportLibrary}"
    INTERFACE_INCLUDE_DIRECTORIES "${_korvalithHeaderDir}"
)

add_library(cppzmq INTERFACE IMPORTED)
set_target_properties(cppzmq PROPERTIES INTERFACE_LINK_LIBRARIES libzmq)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_korvalithHeaderDir}")

# --- CLI11 -----------------------------------------------------------------------------------
# The tool asks for it with find_package(CLI11 CONFIG): answer with a config file of our own, as
# Debian's would add /usr/include as a whole.
set(_korvalithCli11Dir "${CMAKE_BINARY_DIR}/debian-packages/CLI11")
file(WRITE "${_korvalithCli11Dir}/CLI11Config.cmake"
"# Made by cmake/windows/ZeroMQImport.cmake: CLI11's headers for the Windows cross build.
if(NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties(CLI11::CLI11 PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES \"${_korvalithHeaderDir}\")
endif()
")
set(CLI11_DIR "${_korvalithCli11Dir}" CACHE PATH "CLI11 of the Windows cross build" FORCE)
