#include "base_case.h"

#include "projection.h"
#include "propsim_fields.h"

namespace propsim {

void project_base_case(const scenario_record& master, propsim_projection& out)
{
    const shock_factors<double> as_it_stands{1.0, 1.0, 1.0, 1.0};
    out.initial_investment = compute_initial_investment(master, as_it_stands);
    double balance = master.initial_reserve;
    double carried_loss = 0.0;
    for (int i = 0; i < YEAR_COUNT; ++i) {
        const held_year<double> y = hold_year(master, as_it_stands, i, balance, carried_loss);
        balance = y.reserve_end;
        carried_loss = y.suspended_loss;
#define PROPSIM_COPY_HELD_(name, meaning) out.name[i] = y.name;
        PROPSIM_HELD_YEAR_SERIES(PROPSIM_COPY_HELD_)
#undef PROPSIM_COPY_HELD_

        const year_end_sale<double> e = sell_at_year_end(master, as_it_stands, i, y);
#define PROPSIM_COPY_SALE_(name, meaning) out.name[i] = e.name;
        PROPSIM_YEAR_END_SALE_SERIES(PROPSIM_COPY_SALE_)
#undef PROPSIM_COPY_SALE_
    }
}

}  // namespace propsim
