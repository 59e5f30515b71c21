# Builds every target of the tree with a runtime checker, for the CI runs of the tests:
#   address  AddressSanitizer with UndefinedBehaviorSanitizer (and LeakSanitizer), build-asan/
#   thread   ThreadSanitizer, build-tsan/
#   fuzzer   like address, and instrumented for libFuzzer (clang only), build-fuzz/
# Any report ends the process, so that a test with a finding fails.
set(KORVALITH_SANITIZER "" CACHE STRING "Runtime checker for all targets: address, thread, fuzzer or empty")
set_property(CACHE KORVALITH_SANITIZER PROPERTY STRINGS "" address thread fuzzer)

set(_korvalithAddressFlags
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

# The checked builds only run the tests, which wait on sockets and timers far more than they
# compute. Line tables are all that a report needs, and the optimiser is what makes the
# instrumented code slow to compile (five times slower at -O2 for ASan with UBSan): ASan and
# UBSan see at least as much without it; TSan keeps -O1, below which it runs too slowly.
if(KORVALITH_SANITIZER STREQUAL "address")
    add_compile_options(-O0 -g1 ${_korvalithAddressFlags})
    add_link_options(${_korvalithAddressFlags})
elseif(KORVALITH_SANITIZER STREQUAL "thread")
    add_compile_options(-O1 -g1 -fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(KORVALITH_SANITIZER STREQUAL "fuzzer")
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KORVALITH_SANITIZER=fuzzer needs clang (libFuzzer)")
    endif()
    # The fuzz target itself links -fsanitize=fuzzer, which brings libFuzzer's main().
    add_compile_options(-fsanitize=fuzzer-no-link ${_korvalithAddressFlags})
    add_link_options(${_korvalithAddressFlags})
elseif(NOT KORVALITH_SANITIZER STREQUAL "")
    message(FATAL_ERROR "KORVALITH_SANITIZER must be address, thread, fuzzer or empty, not '${KORVALITH_SANITIZER}'")
endif()
