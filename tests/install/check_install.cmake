# Run as: cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<sources> -DPREFIX=<scratch prefix> -DPLUGIN_PATH=<relative>
#               -DTOOL_PATH=<relative> [-DEXTRA_FILES=<relative;...>] [-DWINDOWS=ON]
#               [-DEMULATOR=<runner;of;the;tool>]
#               -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE result
    OUTPUT_QUIET
)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()

# Exactly the plugin, the tool, the samples, the install text and the licences of what the tool has linked in
# (EXTRA_FILES): nothing of the build (import libraries, static libraries, headers) reaches a server.
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
file(GLOB samples RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/samples/*.jsonl")
set(expected "INSTALL.txt" "${PLUGIN_PATH}" "${TOOL_PATH}" ${samples} ${EXTRA_FILES})
list(SORT expected)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "Installed: ${installed}\nExpected exactly: ${expected}")
endif()

file(READ "${PREFIX}/INSTALL.txt" installText)
set(pluginPathInText "${PLUGIN_PATH}")
if(WINDOWS)
    string(REPLACE "/" "\\" pluginPathInText "${PLUGIN_PATH}")
endif()
string(FIND "${installText}" "${pluginPathInText}" mentioned)
if(mentioned EQUAL -1)
    message(FATAL_ERROR "INSTALL.txt does not name the plugin's place ${pluginPathInText}")
endif()

# No --plugin: the installed tool must find the plugin where the install put it.
file(MAKE_DIRECTORY "${PREFIX}/work")
execute_process(
    COMMAND ${EMULATOR} "${PREFIX}/${TOOL_PATH}" manifests --work-dir "${PREFIX}/work"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE manifests
    ERROR_VARIABLE errors
)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The installed tool failed (${result}): ${errors}")
endif()
string(JSON pluginId ERROR_VARIABLE jsonError GET "${manifests}" plugin id)
if(NOT pluginId STREQUAL "korvalith.plugin")
    message(FATAL_ERROR "No plugin manifest from the installed tool (${jsonError}):\n${manifests}")
endif()
message(STATUS "Installed layout: ${installed}; the installed tool loaded ${PLUGIN_PATH}")
