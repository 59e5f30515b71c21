# GoogleTest and GoogleMock for the Windows cross build, compiled with the test programs from the
# sources of Debian's googletest package (Debian ships them for MinGW only as source). The targets
# get the names that find_package(GTest) gives on Linux: GTest::gtest, GTest::gtest_main,
# GTest::gmock, GTest::gmock_main.
set(KORVALITH_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
    "The GoogleTest sources of Debian's googletest package")
if(NOT EXISTS "${KORVALITH_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "${KORVALITH_GOOGLETEST_SOURCE_DIR} holds no GoogleTest sources: install googletest")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory("${KORVALITH_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# Its __try blocks are an extension of the Visual C++ ABI's compilers, where it uses them to catch
# structured exceptions; the project's -Wpedantic would name each.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(gtest PRIVATE -Wno-language-extension-token)
endif()
