// What the processor offers, asked on the first call that needs it and kept:
// nothing runs at load time.
#pragma once

#include "lane_widths.h"

namespace propsim {

// The widest vectors of lane_widths that the processor runs and the
// operating system saves across context switches: the baseline on a
// processor without x86 vector extensions.
vector_width widest_processor_width();

}  // namespace propsim
