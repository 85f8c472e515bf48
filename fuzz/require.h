// A broken invariant ends the run as a crash, which the fuzzer reports and
// keeps the input of.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void broken(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what)
{
    if (!holds) broken(what);
}

}  // namespace fuzz
