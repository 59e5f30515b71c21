// std::exception_ptr in the Visual C++ form that libc++ calls (__ExceptionPtr*): a pointer to a
// copy of the exception record of the exception being handled and a pointer to its shared count,
// the copy holding a copy of the thrown object. Visual C++'s msvcp140.dll carries these; a module
// here carries them itself, through vcruntime140.dll's record of the current exception.
//
// libc++ calls them as imported from a DLL, through __imp_ pointers, which are defined at the end.
//
// Any thread may call them, on exception_ptr objects it does not share unguarded with another.
#include <windows.h>

#include <malloc.h>
#include <new>
#include <string.h>

namespace {

constexpr DWORD cxxExceptionCode = 0xE06D7363;
constexpr ULONG_PTR cxxMagic = 0x19930520;

// The compiler's description of a thrown type, image-relative addresses on x64.
struct ThrowInfo {
    unsigned attributes;
    int destructor;
    int forwardCompat;
    int catchableTypes;
};
struct CatchableTypeArray {
    int count;
    int types[1];
};
struct CatchableType {
    unsigned properties;
    int typeDescriptor;
    int memberDisplacement;
    int virtualBaseDisplacement;
    int virtualBaseTableDisplacement;
    int size;
    int copyConstructor;
};
constexpr unsigned simpleType = 1;
constexpr unsigned hasVirtualBase = 4;

struct Shared {
    EXCEPTION_RECORD record;
    LONG references;
};

struct ExceptionPtr {
    EXCEPTION_RECORD* record;
    Shared* shared;
};

const CatchableType& thrownType(const EXCEPTION_RECORD& record)
{
    auto base = reinterpret_cast<const char*>(record.ExceptionInformation[3]);
    auto info = reinterpret_cast<const ThrowInfo*>(record.ExceptionInformation[2]);
    auto types = reinterpret_cast<const CatchableTypeArray*>(base + info->catchableTypes);
    return *reinterpret_cast<const CatchableType*>(base + types->types[0]);
}

// Copies the thrown object of a C++ exception record as the catch of its own type would.
void copyThrownObject(const EXCEPTION_RECORD& record, void* target)
{
    auto base = reinterpret_cast<char*>(record.ExceptionInformation[3]);
    const void* source = reinterpret_cast<const void*>(record.ExceptionInformation[1]);
    const CatchableType& type = thrownType(record);
    if ((type.properties & simpleType) || type.copyConstructor == 0) {
        memcpy(target, source, static_cast<size_t>(type.size));
    } else if (type.properties & hasVirtualBase) {
        using Copy = void(__cdecl*)(void*, const void*, int);
        reinterpret_cast<Copy>(base + type.copyConstructor)(target, source, 1);
    } else {
        using Copy = void(__cdecl*)(void*, const void*);
        reinterpret_cast<Copy>(base + type.copyConstructor)(target, source);
    }
}

void destroyThrownObject(const EXCEPTION_RECORD& record)
{
    auto base = reinterpret_cast<char*>(record.ExceptionInformation[3]);
    auto info = reinterpret_cast<const ThrowInfo*>(record.ExceptionInformation[2]);
    void* object = reinterpret_cast<void*>(record.ExceptionInformation[1]);
    if (info->destructor != 0) {
        using Destroy = void(__cdecl*)(void*);
        reinterpret_cast<Destroy>(base + info->destructor)(object);
    }
    free(object);
}

bool isCxxException(const EXCEPTION_RECORD& record)
{
    return record.ExceptionCode == cxxExceptionCode && record.NumberParameters == 4
        && record.ExceptionInformation[0] == cxxMagic && record.ExceptionInformation[2] != 0;
}

void release(ExceptionPtr& pointer)
{
    if (pointer.shared && InterlockedDecrement(&pointer.shared->references) == 0) {
        if (isCxxException(pointer.shared->record))
            destroyThrownObject(pointer.shared->record);
        delete pointer.shared;
    }
    pointer = ExceptionPtr{};
}

ExceptionPtr& as(void* pointer) { return *static_cast<ExceptionPtr*>(pointer); }
const ExceptionPtr& as(const void* pointer) { return *static_cast<const ExceptionPtr*>(pointer); }

} // namespace

extern "C" __declspec(dllimport) void** __cdecl __current_exception();

void __cdecl __ExceptionPtrCreate(void* pointer)
{
    new (pointer) ExceptionPtr{};
}

void __cdecl __ExceptionPtrDestroy(void* pointer)
{
    release(as(pointer));
}

void __cdecl __ExceptionPtrCopy(void* target, const void* source)
{
    ExceptionPtr copy = as(source);
    if (copy.shared)
        InterlockedIncrement(&copy.shared->references);
    new (target) ExceptionPtr(copy);
}

void __cdecl __ExceptionPtrAssign(void* target, const void* source)
{
    if (target == source)
        return;
    ExceptionPtr copy = as(source);
    if (copy.shared)
        InterlockedIncrement(&copy.shared->references);
    release(as(target));
    as(target) = copy;
}

bool __cdecl __ExceptionPtrCompare(const void* left, const void* right)
{
    return as(left).record == as(right).record;
}

bool __cdecl __ExceptionPtrToBool(const void* pointer)
{
    return as(pointer).record != nullptr;
}

void __cdecl __ExceptionPtrSwap(void* left, void* right)
{
    ExceptionPtr held = as(left);
    as(left) = as(right);
    as(right) = held;
}

// The record of a C++ exception with a copy of its object; any other (a structured exception)
// as it is, with no object.
static void capture(void* pointer, const EXCEPTION_RECORD& record, const void* object)
{
    ExceptionPtr& target = as(pointer);
    release(target);
    auto* shared = new (std::nothrow) Shared{record, 1};
    if (!shared)
        return;
    if (isCxxException(record)) {
        EXCEPTION_RECORD& copy = shared->record;
        copy.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(object);
        void* held = malloc(static_cast<size_t>(thrownType(copy).size));
        if (!held) {
            delete shared;
            return;
        }
        copyThrownObject(copy, held);
        copy.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(held);
    }
    target = ExceptionPtr{&shared->record, shared};
}

void __cdecl __ExceptionPtrCurrentException(void* pointer)
{
    auto** current = reinterpret_cast<EXCEPTION_RECORD**>(__current_exception());
    if (!current || !*current) {
        release(as(pointer));
        return;
    }
    const EXCEPTION_RECORD& record = **current;
    capture(pointer, record, reinterpret_cast<const void*>(record.ExceptionInformation[1]));
}

// std::make_exception_ptr: the object and its type's description, as a throw would raise them.
void __cdecl __ExceptionPtrCopyException(void* pointer, const void* object, const void* throwInfo)
{
    EXCEPTION_RECORD record{};
    record.ExceptionCode = cxxExceptionCode;
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    record.NumberParameters = 4;
    record.ExceptionInformation[0] = cxxMagic;
    record.ExceptionInformation[2] = reinterpret_cast<ULONG_PTR>(throwInfo);
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(throwInfo), &module);
    record.ExceptionInformation[3] = reinterpret_cast<ULONG_PTR>(module);
    capture(pointer, record, object);
}

// Throws a fresh copy of the held object, on this frame as a throw of a local object would, so
// that the handler's destruction of it leaves the held one intact.
[[noreturn]] void __cdecl __ExceptionPtrRethrow(const void* pointer)
{
    const ExceptionPtr& held = as(pointer);
    if (!held.record)
        throw std::bad_exception();
    EXCEPTION_RECORD record = *held.record;
    if (isCxxException(record)) {
        void* object = _alloca(static_cast<size_t>(thrownType(record).size));
        copyThrownObject(record, object);
        record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(object);
    }
    RaiseException(record.ExceptionCode, record.ExceptionFlags & EXCEPTION_NONCONTINUABLE, record.NumberParameters,
                   record.ExceptionInformation);
    __builtin_unreachable();
}

// The import pointers through which libc++ calls the functions above, under their decorated names.
#define KORVALITH_IMPORT_POINTER(function, name) \
    extern "C" const void* const function##Import __asm__("__imp_" name) = reinterpret_cast<const void*>(&function)
KORVALITH_IMPORT_POINTER(__ExceptionPtrCreate, "?__ExceptionPtrCreate@@YAXPEAX@Z");
KORVALITH_IMPORT_POINTER(__ExceptionPtrDestroy, "?__ExceptionPtrDestroy@@YAXPEAX@Z");
KORVALITH_IMPORT_POINTER(__ExceptionPtrCopy, "?__ExceptionPtrCopy@@YAXPEAXPEBX@Z");
KORVALITH_IMPORT_POINTER(__ExceptionPtrAssign, "?__ExceptionPtrAssign@@YAXPEAXPEBX@Z");
KORVALITH_IMPORT_POINTER(__ExceptionPtrCompare, "?__ExceptionPtrCompare@@YA_NPEBX0@Z");
KORVALITH_IMPORT_POINTER(__ExceptionPtrToBool, "?__ExceptionPtrToBool@@YA_NPEBX@Z");
KORVALITH_IMPORT_POINTER(__ExceptionPtrSwap, "?__ExceptionPtrSwap@@YAXPEAX0@Z");
KORVALITH_IMPORT_POINTER(__ExceptionPtrCurrentException, "?__ExceptionPtrCurrentException@@YAXPEAX@Z");
KORVALITH_IMPORT_POINTER(__ExceptionPtrRethrow, "?__ExceptionPtrRethrow@@YAXPEBX@Z");
KORVALITH_IMPORT_POINTER(__ExceptionPtrCopyException, "?__ExceptionPtrCopyException@@YAXPEAXPEBX1@Z");
