#pragma once

#include "i_lib_context.h"
#include "i_plugin.h"

/** The functions that a plugin library exports with C linkage, as the server looks them up. */
namespace nx::sdk {

using CreateNxPluginFunc = IPlugin* (*)();
using NxLibContextFunc = ILibContext* (*)();
using NxSdkVersionFunc = const char* (*)();

constexpr const char* kCreateNxPluginFuncName = "createNxPlugin";
constexpr const char* kNxLibContextFuncName = "nxLibContext";
constexpr const char* kNxSdkVersionFuncName = "nxSdkVersion";

/** The version that a library built with this SDK reports. */
constexpr const char* kSdkVersion = "4.1.0 R9";

} // namespace nx::sdk
