#include "statistics.h"

#include "simulation.h"

namespace propsim {

void summarise_results(const outcome_buffers& out, vector_width width)
{
    for (const lane_width& w : lane_widths)
        if ((width == vector_width::widest || width == w.width) && processor_runs(w.width))
            return w.summary(out);
    lane_widths.back().summary(out);
}

}  // namespace propsim
