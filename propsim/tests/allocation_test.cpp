// A call allocates nothing. This executable replaces operator new and malloc
// to count every allocation of the process, so it holds this test alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "simulation.h"
#include "test_support.h"

namespace {
thread_local long allocations = 0;
}

void* operator new(std::size_t n)
{
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// glibc's own allocator under its reserved names, which the counting
// replacements below forward to.
extern "C" void* __libc_malloc(std::size_t);               // NOLINT(bugprone-reserved-identifier)
extern "C" void* __libc_calloc(std::size_t, std::size_t);  // NOLINT(bugprone-reserved-identifier)
extern "C" void* __libc_realloc(void*, std::size_t);       // NOLINT(bugprone-reserved-identifier)
extern "C" void* malloc(std::size_t n)
{
    ++allocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t m)
{
    ++allocations;
    return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, std::size_t n)
{
    ++allocations;
    return __libc_realloc(p, n);
}
#endif

namespace {

using namespace propsim;
using namespace propsim_test;

TEST(Simulation, AllocatesNothing)
{
    example_scenario e;
    e.measure = PROPSIM_IRR_AFTER_TAX;
    outputs o;
    generator_state g;
    stdout_redirect quiet;
    // The stream's first use may allocate its buffer; after that, nothing.
    std::fputs("warm-up\n", stdout);
    std::fflush(stdout);
    const long before = allocations;
    run_simulation(e.inputs(), o.buffers(), 1, g, standard_output_trace());
    const long during = allocations - before;
    quiet.restore();
    EXPECT_EQ(during, 0);
}

}  // namespace
