# Run as: cmake -DSOURCE_DIR=<sources> -DWORK_DIR=<scratch> -DGENERATOR=<generator> -P check_sdk_dir_build.cmake
#
# The production build's option: the plugin built against an SDK folder laid out elsewhere (here a
# copy of sdk/) takes its headers and helper sources from there and from nowhere else; a folder
# that is no SDK is refused at configure time, naming what it lacks.
file(REMOVE_RECURSE "${WORK_DIR}")
set(sdkCopy "${WORK_DIR}/server sdk")
file(COPY "${SOURCE_DIR}/sdk/src" DESTINATION "${sdkCopy}")

function(configure buildDirectory sdkDirectory resultVariable outputVariable)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${buildDirectory}" -G "${GENERATOR}"
            -DCMAKE_BUILD_TYPE=Release "-DKORVALITH_SDK_DIR=${sdkDirectory}"
            -DKORVALITH_BUILD_TESTS=OFF -DKORVALITH_BUILD_TOOLS=OFF -DKORVALITH_BUILD_BENCH=OFF
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output
    )
    set(${resultVariable} "${result}" PARENT_SCOPE)
    set(${outputVariable} "${output}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${WORK_DIR}/not an sdk/src")
configure("${WORK_DIR}/refused" "${WORK_DIR}/not an sdk" result output)
if(result EQUAL 0 OR NOT output MATCHES "Not an SDK folder")
    message(FATAL_ERROR "A folder without the SDK's headers was not refused (${result}):\n${output}")
endif()

set(build "${WORK_DIR}/build")
configure("${build}" "${sdkCopy}" result output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Configuring against ${sdkCopy} failed:\n${output}")
endif()
execute_process(
    COMMAND "${CMAKE_COMMAND}" --build "${build}" -j2 --target korvalith_analytics_plugin
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Building the plugin against ${sdkCopy} failed:\n${output}")
endif()

# Every helper source of the copy was compiled, and every include path of the SDK is the copy's.
file(READ "${build}/compile_commands.json" commands)
file(GLOB_RECURSE helperSources "${sdkCopy}/src/*.cpp")
foreach(source IN LISTS helperSources)
    string(FIND "${commands}" "\"file\": \"${source}\"" compiled)
    if(compiled EQUAL -1)
        message(FATAL_ERROR "The SDK's helper source ${source} was not compiled")
    endif()
endforeach()
string(FIND "${commands}" "${sdkCopy}/src" copyIncluded)
string(FIND "${commands}" "${SOURCE_DIR}/sdk/src" ourLayerIncluded)
if(copyIncluded EQUAL -1 OR NOT ourLayerIncluded EQUAL -1)
    message(FATAL_ERROR "The build did not take the SDK from ${sdkCopy} alone")
endif()
file(GLOB plugin "${build}/lib/*korvalith_analytics_plugin.*")
if(NOT plugin)
    message(FATAL_ERROR "No plugin library in ${build}/lib")
endif()
message(STATUS "Built ${plugin} against ${sdkCopy}")
