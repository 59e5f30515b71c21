# Run as: cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DSTRINGS=<strings program>
#               -DSOURCE_DIR=<sources> -DARCHIVE=<tar.gz|zip> [-DTOOL=<file name of the tool>]
#               [-DEMULATOR=<runner|of|the|tool>] [-DSANITIZER=<checker>] -P check_archive.cmake
#
# The archive of `make package`, unpacked in a folder of its own and run from yet another working
# directory: the tool finds the plugin and the samples that travel with it, its `manifests`,
# `check`, `demo` and `view` work as they stand, and no path of the build machine is in our binaries.
# The Windows zip runs under the emulator (Wine), which prints the paths in its own form.
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/elsewhere" "${WORK_DIR}/unpacked")

function(run)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "RESULT;OUTPUT;ERROR" "COMMAND")
    execute_process(COMMAND ${arg_COMMAND}
        WORKING_DIRECTORY "${WORK_DIR}/elsewhere"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set(${arg_RESULT} "${result}" PARENT_SCOPE)
    set(${arg_OUTPUT} "${output}" PARENT_SCOPE)
    set(${arg_ERROR} "${errors}" PARENT_SCOPE)
endfunction()

run(COMMAND cpack --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}/packages"
    RESULT result OUTPUT output ERROR errors)
file(GLOB archive "${WORK_DIR}/packages/korvalith_analytics_plugin-*.${ARCHIVE}")
if(NOT result EQUAL 0 OR NOT archive)
    message(FATAL_ERROR "cpack made no archive (${result}):\n${output}${errors}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${archive}"
    WORKING_DIRECTORY "${WORK_DIR}/unpacked" RESULT_VARIABLE result)
file(GLOB root LIST_DIRECTORIES true "${WORK_DIR}/unpacked/korvalith_analytics_plugin-*")
if(NOT result EQUAL 0 OR NOT IS_DIRECTORY "${root}")
    message(FATAL_ERROR "${archive} does not unpack into one top folder")
endif()

file(GLOB samples RELATIVE "${SOURCE_DIR}/samples" "${SOURCE_DIR}/samples/*.jsonl")
foreach(sample IN LISTS samples)
    if(NOT EXISTS "${root}/samples/${sample}")
        message(FATAL_ERROR "The archive lacks samples/${sample}")
    endif()
endforeach()

# What `strings` shows of the tool and the plugin names neither the sources' folder nor the build's.
# A build with a runtime checker is never shipped, and AddressSanitizer writes the full source path
# of every instrumented global into the binary, past -ffile-prefix-map: there the check has no say.
if(NOT TOOL)
    set(TOOL korvalith)
endif()
set(binaries "")
if(SANITIZER)
    message(STATUS "Build paths not looked for: a build with ${SANITIZER} instrumentation names its sources")
else()
    file(GLOB binaries "${root}/bin/${TOOL}" "${root}/plugins/korvalith_analytics_plugin/*")
endif()
foreach(binary IN LISTS binaries)
    run(COMMAND "${STRINGS}" -a "${binary}" RESULT result OUTPUT text ERROR errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "strings ${binary} failed: ${errors}")
    endif()
    foreach(buildPath IN ITEMS "${SOURCE_DIR}" "${BUILD_DIR}")
        string(FIND "${text}" "${buildPath}" found)
        if(NOT found EQUAL -1)
            string(SUBSTRING "${text}" ${found} 200 context)
            message(FATAL_ERROR "${binary} holds the build path ${buildPath}: ${context}")
        endif()
    endforeach()
endforeach()

# The paths the tool prints: under Wine in the form of a Windows drive.
set(printedRoot "${root}")
if(EMULATOR)
    set(printedRoot ".*")
endif()
set(tool ${EMULATOR} "${root}/bin/${TOOL}")
run(COMMAND ${tool} manifests --work-dir "${WORK_DIR}/elsewhere" RESULT result OUTPUT output ERROR errors)
string(JSON pluginId ERROR_VARIABLE jsonError GET "${output}" plugin id)
if(NOT result EQUAL 0 OR NOT pluginId STREQUAL "korvalith.plugin")
    message(FATAL_ERROR "manifests from the archive failed (${result}): ${errors}${jsonError}")
endif()

# The samples hold losses on purpose: check names them and exits 1.
run(COMMAND ${tool} check --samples RESULT result OUTPUT output ERROR errors)
if(NOT result EQUAL 1 OR NOT errors MATCHES "${printedRoot}.samples.losses.jsonl:6: lost the event packet"
        OR NOT output MATCHES "\"packet\":\"event\"")
    message(FATAL_ERROR "check --samples from the archive (${result}):\n${errors}")
endif()

# The demo with nothing but its defaults: the samples beside the tool, its log in the archive's demo/.
run(COMMAND ${tool} demo RESULT result OUTPUT output ERROR errors)
if(NOT result EQUAL 0 OR NOT output MATCHES "sample messages from ${printedRoot}.samples"
        OR NOT EXISTS "${root}/demo/log_korvalith_0.log")
    message(FATAL_ERROR "demo from the archive failed (${result}):\n${output}${errors}")
endif()
# The view replays the same samples when --samples names no folder: their losses reach its output.
run(COMMAND ${tool} view --samples --no-token --listen 127.0.0.1:0 --duration 15
        --work-dir "${WORK_DIR}/elsewhere" RESULT result OUTPUT output ERROR errors)
if(NOT result EQUAL 0 OR NOT output MATCHES "\"caption\":\"Packets lost\"")
    message(FATAL_ERROR "view --samples from the archive failed (${result}):\n${output}${errors}")
endif()
message(STATUS "${archive}: manifests, check, demo and view ran from ${root}")
