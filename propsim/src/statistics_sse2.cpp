// The sort and statistics in the baseline instruction set: those of every
// processor without a wider one, and of every other architecture.
#include "statistics_steps.h"

namespace propsim {

void summarise_results_sse2(const outcome_buffers& out) { summarise_in_this_width(out); }

}  // namespace propsim
