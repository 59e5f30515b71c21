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
endif()

configure_file("${_korvalithInstallText}" "${CMAKE_BINARY_DIR}/INSTALL.txt" @ONLY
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
