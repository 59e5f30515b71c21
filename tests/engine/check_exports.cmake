# Fails unless the dynamic symbol table of LIBRARY defines exactly the entry points.
# Run as: cmake -DNM=<nm> -DLIBRARY=<file> -P check_exports.cmake
set(expected createNxPlugin nxLibContext nxSdkVersion)

execute_process(
    COMMAND "${NM}" -D --defined-only "${LIBRARY}"
    OUTPUT_VARIABLE table
    RESULT_VARIABLE result
)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()

# Each line: address, type, name (and @version, if any).
set(defined)
string(REPLACE "\n" ";" lines "${table}")
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ @]+)")
        list(APPEND defined "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT defined)

if(NOT defined STREQUAL expected)
    message(FATAL_ERROR "Exported: ${defined}\nExpected exactly: ${expected}")
endif()
message(STATUS "Exported exactly: ${defined}")
