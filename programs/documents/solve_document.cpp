#include "solve_document.h"

namespace propsim_tools {

using nlohmann::ordered_json;

ordered_json solve_document(const solve_result& r)
{
    return {{"input", r.input},
            {"value", r.value},
            {"statistic", statistic_name(r.target)},
            {"target", r.target.value},
            {"achieved", r.achieved},
            {"runs", r.runs},
            {"bracket", {r.bracket[0], r.bracket[1]}},
            {"tolerance", r.tolerance.step},
            {"measure", r.measure->name},
            {"seed", r.seed}};
}

}  // namespace propsim_tools
