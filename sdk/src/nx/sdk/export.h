#pragma once

/**
 * Marks the few functions that a plugin library exports; everything else stays hidden (the build
 * makes hidden the default on ELF, and a DLL exports only what is marked).
 */
#if defined(_WIN32)
    #define NX_PLUGIN_API __declspec(dllexport)
#elif defined(__GNUC__)
    #define NX_PLUGIN_API __attribute__((visibility("default")))
#else
    #define NX_PLUGIN_API
#endif
