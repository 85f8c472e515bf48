// The widths the trial loop and the statistics run in, listed once: the dispatch, the
// processor's answer, the build of each width's source and the tests that
// force a width all expand this list.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

struct propsim_outputs;

// Widest first: the dispatch runs the first width the processor has. Each
// X(name, lanes, flags):
//   name   the width; its loop is projected_trials_<name>, the one entry of
//          its own source trial_loop_<name>.cpp, and its sort and statistics
//          summarise_results_<name>, of statistics_<name>.cpp
//   lanes  the vector type of lanes.h the loop runs on
//   flags  the compiler options that give the instruction set the width
//          needs on x86-64 (the build reads them from this list); "" for the
//          baseline, the last row, which every processor runs. The wide
//          widths take the fused multiply-add too (cpu_features.cpp asks
//          for it with them), for the rate search's estimates.
#define PROPSIM_LANE_WIDTHS(X)                \
    X(avx512, eight_lanes, "-mavx512f -mfma") \
    X(avx2, four_lanes, "-mavx2 -mfma")       \
    X(sse2, two_lanes, "")

namespace propsim {

struct trial_setup;

#define PROPSIM_WIDTH_NAME_(name, lanes, flags) name,
// The vectors the trial loop runs on: the widest the processor has, or one
// width forced, which the tests do to compare them (every width gives the
// same bits). A forced width the processor lacks runs in the baseline.
enum class vector_width { widest, PROPSIM_LANE_WIDTHS(PROPSIM_WIDTH_NAME_) };
#undef PROPSIM_WIDTH_NAME_

#define PROPSIM_WIDTH_LOOP_(name, lanes, flags)         \
    void projected_trials_##name(const trial_setup& t); \
    void summarise_results_##name(const propsim_outputs& out);
PROPSIM_LANE_WIDTHS(PROPSIM_WIDTH_LOOP_)
#undef PROPSIM_WIDTH_LOOP_

struct lane_width {
    vector_width width;
    std::string_view name;
    void (*loop)(const trial_setup&);
    void (*summary)(const propsim_outputs&);
};

#define PROPSIM_WIDTH_ROW_(name, lanes, flags) \
    lane_width{vector_width::name, #name, &projected_trials_##name, &summarise_results_##name},
// Widest first; the last is the baseline.
inline constexpr std::array lane_widths{PROPSIM_LANE_WIDTHS(PROPSIM_WIDTH_ROW_)};
#undef PROPSIM_WIDTH_ROW_

inline constexpr vector_width baseline_width = lane_widths.back().width;

// The place of a width in lane_widths; widest has none and gives the size.
constexpr std::size_t width_place(vector_width width)
{
    std::size_t i = 0;
    while (i < lane_widths.size() && lane_widths[i].width != width) ++i;
    return i;
}

}  // namespace propsim
