// Linked into the tests of a ThreadSanitizer build only. Qt starts a child process with
// clone(CLONE_VM | CLONE_VFORK): the child runs in its parent's memory until it calls exec.
// ThreadSanitizer takes every clone() for a fork and does its after-fork work in the child, that
// is in the parent's memory: the test program then believes it is a forked child and dies at its
// next thread ("starting new threads after multi-threaded fork"), or has its record of the other
// threads reset under them. A child that shares the memory and only calls exec is no fork: such a
// clone goes straight to the C library; any other keeps ThreadSanitizer's handling.
#include <dlfcn.h>
#include <sched.h>

#include <cstdarg>

namespace {

using Clone = int (*)(int (*)(void*), void*, int, void*, ...);

Clone cloneOf(void* library) {
    return reinterpret_cast<Clone>(::dlsym(library, "clone"));
}

} // namespace

extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...) noexcept {
    std::va_list rest;
    va_start(rest, argument);
    void* const parentTid = va_arg(rest, void*);
    void* const tls = va_arg(rest, void*);
    void* const childTid = va_arg(rest, void*);
    va_end(rest);
    static const Clone library = cloneOf(::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD));
    static const Clone sanitizer = cloneOf(RTLD_NEXT);
    const Clone next = (flags & CLONE_VM) && (flags & CLONE_VFORK) ? library : sanitizer;
    return next(function, stack, flags, argument, parentTid, tls, childTid);
}
