# cpp-httplib for the Windows cross build of `korvalith view`, as the target httplib::httplib that
# the view links on every platform: the static library and header that scripts/windows-httplib
# built from Debian's source of the cpp-httplib that the Linux build uses (KORVALITH_WINDOWS_HTTPLIB,
# its folder in build-windows-deps/), over Windows' own sockets. Nothing of it is a DLL, so the tool
# still needs none beside Windows' own and the ZeroMQ DLL.
set(KORVALITH_WINDOWS_HTTPLIB "" CACHE PATH
    "cpp-httplib built by scripts/windows-httplib (include/, lib/), for `korvalith view`")

set(_korvalithHttplibLibrary "${KORVALITH_WINDOWS_HTTPLIB}/lib/libcpp-httplib.a")
if(NOT KORVALITH_WINDOWS_HTTPLIB OR NOT EXISTS "${_korvalithHttplibLibrary}"
        OR NOT EXISTS "${KORVALITH_WINDOWS_HTTPLIB}/include/httplib.h")
    message(FATAL_ERROR "`korvalith view` needs -DKORVALITH_WINDOWS_HTTPLIB=<folder> with the cpp-httplib "
        "that scripts/windows-httplib builds (make windows passes it), or -DKORVALITH_BUILD_VIEW=OFF")
endif()

add_library(httplib::httplib STATIC IMPORTED)
set_target_properties(httplib::httplib PROPERTIES
    IMPORTED_LOCATION "${_korvalithHttplibLibrary}"
    INTERFACE_INCLUDE_DIRECTORIES "${KORVALITH_WINDOWS_HTTPLIB}/include"
    INTERFACE_LINK_LIBRARIES ws2_32
)
