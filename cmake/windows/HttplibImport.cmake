# cpp-httplib for the Windows cross build of `korvalith view`, as the target httplib::httplib that
# the view links on every platform: a static library compiled here, with the build's own compiler
# and C++ library, from the header and source that scripts/windows-httplib cut from Debian's source
# of the cpp-httplib that the Linux build uses (KORVALITH_WINDOWS_HTTPLIB, its folder in
# build-windows-deps/), over Windows' own sockets. Nothing of it is a DLL, so the tool still needs
# none beside Windows' own and the ZeroMQ DLL.
#
# Unlike Debian's: no OpenSSL, zlib or Brotli, as the view serves plain HTTP on loopback; and
# select() rather than poll(). Debian asks for poll() because a Linux fd_set holds no descriptor
# above 1023; a Windows fd_set is a list of any sockets (httplib waits on one at a time), and the
# split library would lose the header's WSAPoll mapping anyway.
set(KORVALITH_WINDOWS_HTTPLIB "" CACHE PATH
    "cpp-httplib built by scripts/windows-httplib (include/, lib/), for `korvalith view`")

set(_korvalithHttplibSource "${KORVALITH_WINDOWS_HTTPLIB}/src/httplib.cc")
if(NOT KORVALITH_WINDOWS_HTTPLIB OR NOT EXISTS "${_korvalithHttplibSource}"
        OR NOT EXISTS "${KORVALITH_WINDOWS_HTTPLIB}/include/httplib.h")
    message(FATAL_ERROR "`korvalith view` needs -DKORVALITH_WINDOWS_HTTPLIB=<folder> with the cpp-httplib "
        "that scripts/windows-httplib builds (make windows passes it), or -DKORVALITH_BUILD_VIEW=OFF")
endif()

add_library(korvalith_httplib STATIC "${_korvalithHttplibSource}")
target_include_directories(korvalith_httplib SYSTEM PUBLIC "${KORVALITH_WINDOWS_HTTPLIB}/include")
target_link_libraries(korvalith_httplib PUBLIC ws2_32)
target_compile_definitions(korvalith_httplib PRIVATE _WIN32_WINNT=0x0A00)
# Its own code, not ours: its warnings are its maintainers'.
target_compile_options(korvalith_httplib PRIVATE -w)
add_library(httplib::httplib ALIAS korvalith_httplib)
