#include "pro_forma_document.h"

#include "json_values.h"
#include "projection_series.h"

namespace propsim_tools {

using nlohmann::ordered_json;

namespace {

// Each row's figure under its key; a key the object has already (the
// library's taxable_income) keeps its place, the same figure.
template <std::size_t n>
void put_rows(ordered_json& object, const std::array<analyst_row, n>& rows,
              const std::array<figure, n>& figures)
{
    for (std::size_t k = 0; k < n; ++k) object[rows[k].key] = number_or_null(figures[k]);
}

ordered_json labels_document()
{
    ordered_json labels = ordered_json::object();
    const auto add = [&](const auto& rows) {
        for (const analyst_row& r : rows) labels[r.key] = label_words(r);
    };
    add(analyst_year_rows);
    add(analyst_sale_rows);
    add(analyst_metric_rows);
    return labels;
}

}  // namespace

ordered_json pro_forma_document(const pro_forma& p)
{
    ordered_json years = ordered_json::array();
    for (int i = 0; i < PROPSIM_YEAR_COUNT; ++i) {
        ordered_json year{{"year", i + 1}};
        for (const projection_series& s : projection_series_list)
            year[s.name] = number_or_null((p.projection.*s.member)[i]);
        if (p.analyst) put_rows(year, analyst_year_rows, p.analyst->years[i]);
        years.push_back(std::move(year));
    }
    ordered_json out{
        {"initial_investment", number_or_null(p.projection.initial_investment)},
        {"years", std::move(years)},
        {"holding_years", p.holding_years},
        {"measure", p.measure->name},
        {"discount_rate", p.discount_rate},
        {"npv", number_or_null(p.npv)},
        {"irr", number_or_null(p.irr)},
        {"value", number_or_null(p.value)},
    };
    if (!p.analyst) return out;
    ordered_json sale = ordered_json::object(), metrics = ordered_json::object();
    put_rows(sale, analyst_sale_rows, p.analyst->sale);
    put_rows(metrics, analyst_metric_rows, p.analyst->metrics);
    out["sale"] = std::move(sale);
    out["metrics"] = std::move(metrics);
    out["labels"] = labels_document();
    return out;
}

}  // namespace propsim_tools
