// The start-up of a Visual C++-ABI module built without Visual C++'s static run-time library: the
// sections in which the compiler leaves the module's initialisers, and the table of the functions
// to run when the module ends. The Universal CRT (ucrtbase.dll) runs them on request; the static
// library that would ask it is Visual C++'s own, and this folder stands in its place.
//
// Used by the entry points (exe_entry.cpp, dll_entry.cpp) on the loader's thread, before any other
// code of the module runs and after all of it has ended.
#pragma once

namespace korvalith_crt {

// Runs the module's C initialisers, then its C++ initialisers (the constructors of its static
// objects), in the order the linker laid them out. False when a C initialiser failed.
bool runInitialisers();

// Runs the functions registered with atexit() (the destructors of the static objects), last
// registered first, once.
void runExitFunctions();

} // namespace korvalith_crt
