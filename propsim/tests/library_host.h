// The real shared library, loaded by path and its entries found by their
// plain names, as a host program finds them.
#pragma once

#include <dlfcn.h>

#include "propsim.h"
#include "tester2_call.h"

namespace propsim_test {

using simulate_fn = decltype(&propsim_simulate);

inline void* propsim_library()
{
    static void* const handle = dlopen(PROPSIM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <class F>
F* library_entry(const char* name)
{
    return propsim_library() ? reinterpret_cast<F*>(dlsym(propsim_library(), name)) : nullptr;
}

inline tester2_fn library_tester2() { return library_entry<decltype(tester2)>("tester2"); }
inline simulate_fn library_simulate()
{
    return library_entry<decltype(propsim_simulate)>("propsim_simulate");
}

}  // namespace propsim_test
