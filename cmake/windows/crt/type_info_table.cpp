// The virtual table of type_info under the name the compiler's run-time type information points
// at, the global ::type_info of Visual C++'s run time: libc++ calls the class std::type_info, and
// no DLL of the Universal CRT exports the table. Its one slot, the deleting destructor, is never
// called: type descriptors are static and never deleted.
namespace {
void* __cdecl keepTypeInfo(void* self, unsigned) { return self; }
} // namespace

extern "C" const void* const typeInfoVirtualTable[] __asm__("??_7type_info@@6B@") = {
    reinterpret_cast<const void*>(&keepTypeInfo),
};
