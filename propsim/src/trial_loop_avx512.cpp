// The trial loop in eight lanes, in a source of its own that the build
// compiles for AVX-512 on x86-64 so that nothing else of the library is; it
// runs only where the processor has it (simulation.cpp asks). Elsewhere it
// is the same loop in the compiler's generic vectors, never chosen: the
// processor answers the baseline there.
#include "trial_loop.h"

// All of this file is code over lanes (see PROPSIM_LANES_BEGIN).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace propsim {

void projected_trials_avx512(const trial_setup& t) { run_projected_trials<eight_lanes>(t); }

}  // namespace propsim
