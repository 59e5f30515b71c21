# Builds the include probes of tests/architecture/CMakeLists.txt: each "own" probe must build, each
# "higher" probe must fail with the compiler naming the header it could not find.
string(REPLACE "," ";" probes "${PROBES}")
set(failures "")
foreach(probe IN LISTS probes)
    string(REPLACE "|" ";" parts "${probe}")
    list(GET parts 0 index)
    list(GET parts 1 lowerTarget)
    list(GET parts 2 higherHeader)

    execute_process(
        COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target korvalith_include_probe_own_${index}
        RESULT_VARIABLE ownResult OUTPUT_VARIABLE ownOutput ERROR_VARIABLE ownOutput)
    if(NOT ownResult EQUAL 0)
        string(APPEND failures "${lowerTarget}: a header of its own folder does not build:\n${ownOutput}\n")
        continue()
    endif()

    execute_process(
        COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target korvalith_include_probe_higher_${index}
        RESULT_VARIABLE higherResult OUTPUT_VARIABLE higherOutput ERROR_VARIABLE higherOutput)
    if(higherResult EQUAL 0)
        string(APPEND failures "${lowerTarget}: including <${higherHeader}> builds, against the direction\n")
    elseif(NOT higherOutput MATCHES "${higherHeader}")
        string(APPEND failures "${lowerTarget}: including <${higherHeader}> fails, but not for the header:\n${higherOutput}\n")
    else()
        message(STATUS "${lowerTarget} cannot include <${higherHeader}>")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
