#include "census_lookup_host.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace zipstats_test {
namespace {

[[noreturn]] void fail(const char* what)
{
    const char* reason = dlerror();
    std::fprintf(stderr, "%s %s: %s\n", what, ZIPSTATS_LIBRARY_PATH, reason ? reason : "unknown");
    std::exit(EXIT_FAILURE);
}

census_lookup_function load()
{
    void* library = dlopen(ZIPSTATS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) fail("cannot load");
    void* symbol = dlsym(library, "census_lookup");
    if (!symbol) fail("no census_lookup in");
    // The library stays loaded until the program ends.
    return reinterpret_cast<census_lookup_function>(symbol);
}

}  // namespace

census_lookup_function loaded_census_lookup()
{
    static const census_lookup_function function = load();
    return function;
}

lookup_result look_up(int zip_code)
{
    lookup_result r;
    r.statistics.fill(UNWRITTEN);
    r.reserved_output = UNWRITTEN;
    double* s = r.statistics.data();
    r.returned =
        loaded_census_lookup()(zip_code, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7],
                               &s[8], &s[9], &s[10], &s[11], &s[12], &r.reserved_output);
    return r;
}

}  // namespace zipstats_test
