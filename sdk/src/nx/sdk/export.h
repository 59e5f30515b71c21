#pragma once

/** Marks the few functions that a plugin library exports; everything else stays hidden. */
#if defined(_WIN32)
    #define NX_PLUGIN_API __declspec(dllexport)
#else
    #define NX_PLUGIN_API __attribute__((visibility("default")))
#endif
