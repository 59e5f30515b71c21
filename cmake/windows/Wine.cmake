# The test programs of the Windows cross build run under Wine: ctest starts each through
# CMAKE_CROSSCOMPILING_EMULATOR, headless, in a Wine prefix of this build's own. err+module names a
# DLL that cannot be loaded (with -all alone such a program exits 53 without a word).
# scripts/windows-tests makes the prefix afresh before each run, inside the run's private network.
find_program(KORVALITH_WINE NAMES wine wine64 REQUIRED)
set(KORVALITH_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "Wine prefix of the test runs")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env "WINEPREFIX=${KORVALITH_WINE_PREFIX}" "WINEDEBUG=-all,err+module" "${KORVALITH_WINE}")
