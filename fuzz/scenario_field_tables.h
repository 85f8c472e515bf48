// The fields of a propsim_scenario as tables, to go through them in a loop.
#pragma once

#include "propsim.h"
#include "propsim_fields.h"

namespace fuzz {

#define FUZZ_SERIES_MEMBER_(name, ...) &propsim_scenario::name,
// The series of a scenario, in the order of its members.
inline constexpr const double* propsim_scenario::*SERIES_FIELDS[] = {
    PROPSIM_SERIES_FIELDS(FUZZ_SERIES_MEMBER_)};
#undef FUZZ_SERIES_MEMBER_

inline constexpr int SERIES_COUNT = sizeof SERIES_FIELDS / sizeof SERIES_FIELDS[0];

// The scalar doubles of a scenario.
#define FUZZ_DOUBLE_number_(name) &propsim_scenario::name,
#define FUZZ_DOUBLE_whole_(name)
#define FUZZ_DOUBLE_MEMBER_(name, kind, ...) FUZZ_DOUBLE_##kind##_(name)
inline constexpr double propsim_scenario::*SCALAR_FIELDS[] = {
    PROPSIM_NUMBER_FIELDS(FUZZ_DOUBLE_MEMBER_) PROPSIM_SETTING_FIELDS(FUZZ_DOUBLE_MEMBER_)};
#undef FUZZ_DOUBLE_MEMBER_
#undef FUZZ_DOUBLE_number_
#undef FUZZ_DOUBLE_whole_

}  // namespace fuzz
