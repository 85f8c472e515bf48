// The trial loop in four lanes, in a source of its own that the build
// compiles for AVX2 so that nothing else of the library is; it runs only
// where the processor has it (simulation.cpp asks).
#include "trial_loop.h"

// All of this file is code over lanes (see PROPSIM_LANES_BEGIN).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace propsim {

#if defined(__x86_64__)
void projected_trials_avx2(const trial_setup& t) { run_projected_trials<four_lanes>(t); }
#endif

}  // namespace propsim
