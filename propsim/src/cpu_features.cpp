#include "cpu_features.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace propsim {

// Asked with cpuid directly: the compiler's own feature query brings a load
// time constructor with it, and the library must do no work when loaded.
bool processor_has_avx2()
{
#if defined(__x86_64__)
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
    unsigned low, high;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    (void)high;
    if ((low & 0x6) != 0x6) return false;  // the XMM and YMM state is saved
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) != 0;
#else
    return false;
#endif
}

}  // namespace propsim
