# Builds every target of the tree with a runtime checker, for the CI runs of the tests:
#   address  AddressSanitizer with UndefinedBehaviorSanitizer (and LeakSanitizer), build-asan/
#   thread   ThreadSanitizer, build-tsan/
#   fuzzer   like address, and instrumented for libFuzzer (clang only), build-fuzz/
# Any report ends the process, so that a test with a finding fails.
set(KORVALITH_SANITIZER "" CACHE STRING "Runtime checker for all targets: address, thread, fuzzer or empty")
set_property(CACHE KORVALITH_SANITIZER PROPERTY STRINGS "" address thread fuzzer)

set(_korvalithAddressFlags
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

if(KORVALITH_SANITIZER STREQUAL "address")
    add_compile_options(${_korvalithAddressFlags})
    add_link_options(${_korvalithAddressFlags})
elseif(KORVALITH_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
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
