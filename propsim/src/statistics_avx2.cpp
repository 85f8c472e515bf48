// The sort and statistics, in a source of its own that the build compiles
// for AVX2 on x86-64 with the trial loop of that width; they run only
// where the processor has it (statistics.cpp asks). Elsewhere they are the
// baseline's, never chosen.
#include "statistics_steps.h"

namespace propsim {

void summarise_results_avx2(const outcome_buffers& out) { summarise_in_this_width(out); }

}  // namespace propsim
