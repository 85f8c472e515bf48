#include "cpu_features.h"

#include <atomic>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace propsim {

namespace {

// Asked with cpuid directly: the compiler's own feature query brings a load
// time constructor with it, and the library must do no work when loaded.
vector_width ask_processor()
{
#if defined(__x86_64__)
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return baseline_width;
    // The wide loops use the fused multiply-add as well (lane_widths.h).
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX) || !(c & bit_FMA)) return baseline_width;
    unsigned low, high;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    (void)high;
    if ((low & 0x6) != 0x6) return baseline_width;  // XMM and YMM state saved
    if (__get_cpuid_max(0, nullptr) < 7) return baseline_width;
    __cpuid_count(7, 0, a, b, c, d);
    if (!(b & bit_AVX2)) return baseline_width;
    // The opmask registers and all 512 bits of the 32 vector registers saved.
    if ((b & bit_AVX512F) && (low & 0xE0) == 0xE0) return vector_width::avx512;
    return vector_width::avx2;
#else
    return baseline_width;
#endif
}

// -1 until the first call asks. Constant-initialised, so loading the library
// runs nothing; calls that race to ask first store the same answer.
constinit std::atomic<int> known_vectors{-1};

}  // namespace

vector_width widest_processor_width()
{
    int known = known_vectors.load(std::memory_order_relaxed);
    if (known < 0) {
        known = static_cast<int>(ask_processor());
        known_vectors.store(known, std::memory_order_relaxed);
    }
    return static_cast<vector_width>(known);
}

}  // namespace propsim
