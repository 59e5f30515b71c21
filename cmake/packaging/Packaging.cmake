# `cmake --install` and the archives of `make package`.
#
# The layout under the prefix is the one a server takes plugins in, one folder per plugin in its
# "plugins" directory beside the server binary, plus the tool and the install text:
#   plugins/korvalith_analytics_plugin/libkorvalith_analytics_plugin.so   (Linux)
#   plugins/korvalith_analytics_plugin/korvalith_analytics_plugin.dll     (Windows)
#   bin/korvalith[.exe]
#   INSTALL.txt

set(KORVALITH_PLUGIN_INSTALL_DIR "plugins/korvalith_analytics_plugin" CACHE STRING
    "Folder of the plugin library below the install prefix")
set(KORVALITH_TOOL_INSTALL_DIR "bin" CACHE STRING "Folder of the korvalith tool below the install prefix")

if(WIN32)
    set(KORVALITH_PACKAGE_PLATFORM windows)
    if(NOT DEFINED KORVALITH_ZMQ_DLL_NAME)
        # vcpkg's or another build's ZeroMQ, whose DLL name has its toolset and version in it.
        set(KORVALITH_ZMQ_DLL_NAME "the ZeroMQ DLL of the build (vcpkg: libzmq-mt-4_3_*.dll)")
    endif()
    if(MINGW)
        set(KORVALITH_BUILD_TEXT "\
Built with MinGW-w64 GCC ${CMAKE_CXX_COMPILER_VERSION}. The plugin and the tool carry their own
C++ runtime: besides Windows' own DLLs they need only the ZeroMQ 4.3 DLL
${KORVALITH_ZMQ_DLL_NAME}. GCC and Visual C++ lay out the C++ interfaces between
server and plugin differently: a server built with Visual C++ needs the Visual
C++ build of the plugin.")
    elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
        set(KORVALITH_BUILD_TEXT "\
Built with clang ${CMAKE_CXX_COMPILER_VERSION} in the Visual C++ ABI, as a server built with
Visual C++ needs it, its C++ library (libc++) linked in. Besides Windows' own DLLs
the plugin and the tool need only the Universal CRT (part of Windows 10), the
Visual C++ runtime vcruntime140.dll, which such a server ships, and the ZeroMQ
4.3 DLL ${KORVALITH_ZMQ_DLL_NAME}.")
    else()
        set(KORVALITH_BUILD_TEXT "\
Built with ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}. Besides Windows' own DLLs and the
Visual C++ runtime, the plugin and the tool need only the ZeroMQ 4.3 DLL
${KORVALITH_ZMQ_DLL_NAME}.")
    endif()
    set(KORVALITH_PLUGIN_FILE_NAME korvalith_analytics_plugin.dll)
    set(_korvalithPackageGenerator ZIP)
    set(_korvalithInstallText "${CMAKE_CURRENT_LIST_DIR}/INSTALL-windows.txt.in")
    set(_korvalithInstallTextNewlines CRLF)
else()
    set(KORVALITH_PACKAGE_PLATFORM linux)
    set(KORVALITH_PLUGIN_FILE_NAME libkorvalith_analytics_plugin.so)
    set(_korvalithPackageGenerator TGZ)
    set(_korvalithInstallText "${CMAKE_CURRENT_LIST_DIR}/INSTALL-linux.txt.in")
    set(_korvalithInstallTextNewlines UNIX)
endif()
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" KORVALITH_PACKAGE_ARCH)
if(KORVALITH_PACKAGE_ARCH MATCHES "^(x86_64|amd64|x64)$")
    set(KORVALITH_PACKAGE_ARCH x86_64)
endif()

# The import library of the DLL is of no use to a server: it stays out of the install.
install(TARGETS korvalith_analytics_plugin
    LIBRARY DESTINATION "${KORVALITH_PLUGIN_INSTALL_DIR}"
    RUNTIME DESTINATION "${KORVALITH_PLUGIN_INSTALL_DIR}"
    ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL
)
if(TARGET korvalith)
    install(TARGETS korvalith RUNTIME DESTINATION "${KORVALITH_TOOL_INSTALL_DIR}")
    # Beside bin/, where the tool looks for them (tools/korvalith/common/sample_folder.h).
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/samples/" DESTINATION samples FILES_MATCHING PATTERN "*.jsonl")
    # On Windows the tool's own ZeroMQ DLL (with the DLLs it needs in turn) lies beside
    # korvalith.exe, which Windows searches first. It serves the tool alone: the plugin, loaded by
    # the server, takes the server's copy beside the server's executable, and this one must never
    # be put there.
    if(WIN32 AND KORVALITH_WINDOWS_ZEROMQ)
        file(GLOB toolDlls "${KORVALITH_WINDOWS_ZEROMQ}/bin/*.dll")
        install(FILES ${toolDlls} DESTINATION "${KORVALITH_TOOL_INSTALL_DIR}")
    elseif(WIN32 AND NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_VERSION VERSION_LESS 3.21)
        install(FILES $<TARGET_RUNTIME_DLLS:korvalith> DESTINATION "${KORVALITH_TOOL_INSTALL_DIR}")
    endif()
endif()

# The Windows cross build links cpp-httplib into the tool (cmake/windows/HttplibImport.cmake): its
# licence goes with it.
set(KORVALITH_VIEW_TEXT "")
set(KORVALITH_LICENCE_CONTENTS "")
if(TARGET korvalith AND TARGET korvalith_view)
    set(KORVALITH_VIEW_TEXT "
  korvalith.exe view serves a live page of what the plugin makes of the
  cameras' messages (boxes, events, losses) at the address it prints,
  http://127.0.0.1:8090/?token=... by default.")
    if(KORVALITH_WINDOWS_HTTPLIB)
        install(FILES "${KORVALITH_WINDOWS_HTTPLIB}/share/doc/cpp-httplib/LICENSE"
            DESTINATION licenses RENAME cpp-httplib.txt)
        set(KORVALITH_LICENCE_CONTENTS "
  licenses\\cpp-httplib.txt                                        licence of cpp-httplib, part of the tool")
    endif()
endif()

# In two steps, as configure_file's NEWLINE_STYLE leaves the line breaks inside the values alone:
# the values first, then every line break of the whole text in the platform's style.
configure_file("${_korvalithInstallText}" "${CMAKE_BINARY_DIR}/packaging/INSTALL.txt" @ONLY)
configure_file("${CMAKE_BINARY_DIR}/packaging/INSTALL.txt" "${CMAKE_BINARY_DIR}/INSTALL.txt" @ONLY
    NEWLINE_STYLE ${_korvalithInstallTextNewlines})
install(FILES "${CMAKE_BINARY_DIR}/INSTALL.txt" DESTINATION .)

set(CPACK_GENERATOR ${_korvalithPackageGenerator})
set(CPACK_PACKAGE_NAME korvalith_analytics_plugin)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME
    "korvalith_analytics_plugin-${PROJECT_VERSION}-${KORVALITH_PACKAGE_PLATFORM}-${KORVALITH_PACKAGE_ARCH}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
