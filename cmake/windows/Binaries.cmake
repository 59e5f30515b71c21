# The Windows form of the two binaries.
#
# The plugin is korvalith_analytics_plugin.dll, its module name, with no "lib" prefix. It lies in
# bin/ beside korvalith.exe, which looks for it there.
set_target_properties(korvalith_analytics_plugin PROPERTIES
    PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin"
)

# MinGW: the C++ runtime, libgcc and winpthread go inside each binary, so that the plugin needs
# nothing beside the server but the ZeroMQ DLL and Windows' own DLLs, and a runtime of another
# version in the server's directory cannot take its place. -static also makes the compiler
# driver's own -lpthread pick the static winpthread.
if(MINGW)
    set(KORVALITH_MINGW_STATIC_RUNTIME -static-libgcc -static-libstdc++ -static)
    target_link_options(korvalith_analytics_plugin PRIVATE ${KORVALITH_MINGW_STATIC_RUNTIME})
    if(TARGET korvalith)
        target_link_options(korvalith PRIVATE ${KORVALITH_MINGW_STATIC_RUNTIME})
    endif()
endif()
