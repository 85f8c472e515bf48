#include "summary_report.h"

#include <algorithm>
#include <vector>

#include "number_format.h"
#include "parallel_runs.h"
#include "terminal_histogram.h"
#include "terminal_text.h"
#include "text_table.h"

namespace propsim_tools {
namespace {

std::string below_cell(const scenario_run& run)
{
    const run_summary& s = run.summary;
    const std::string share = s.share_below ? format_percent(*s.share_below, 1) : "n/a";
    return share + " < " + format_measure_value(s.threshold, *run.measure);
}

table_row measure_row(const scenario_run& run)
{
    const run_summary& s = run.summary;
    table_row row{std::string(run.measure->name), format_measure_value(s.mean, *run.measure),
                  format_measure_value(s.standard_error, *run.measure)};
    for (const std::optional<double>& p : s.percentiles)
        row.push_back(format_measure_value(p, *run.measure));
    row.push_back(below_cell(run));
    row.push_back(format_amount(s.trials_without_result));
    return row;
}

table_row measure_heading()
{
    table_row row{"measure", "mean", "std err"};
    for (const int p : summary_percentiles) row.push_back("P" + std::to_string(p));
    row.push_back("share below");
    row.push_back("no result");
    return row;
}

// The lowest bin centre, the bins, the highest centre; the lowest is padded
// to `label_width` so that the bins of a block's runs line up.
std::string histogram_text(const scenario_run& run, bool unicode, std::size_t label_width)
{
    const simulation_outputs& o = run.result.outputs;
    if (run.summary.trials_with_result == 0) return "no trial had a result";
    const std::string low = format_measure_value(o.bin_centres.front(), *run.measure);
    return std::string(label_width - std::min(label_width, low.size()), ' ') + low + " " +
           histogram_line(o.bin_shares, unicode) + " " +
           format_measure_value(o.bin_centres.back(), *run.measure);
}

std::string scenario_heading(const scenario_run& run)
{
    const scenario_input& s = *run.scenario;
    std::string line = terminal_text(run.file) + ":";
    if (!s.name.empty()) line += " " + terminal_text(s.name) + ",";
    line += " sold after year " + std::to_string(run.holding_years);
    if (!s.currency.empty()) line += ", amounts in " + terminal_text(s.currency);
    return line + "\n";
}

// One table for a file's runs; the histogram line of each below its row.
std::string scenario_block(std::span<const scenario_run> runs, bool unicode)
{
    std::vector<table_row> rows{measure_heading()};
    for (const scenario_run& run : runs) rows.push_back(measure_row(run));
    const std::string table = render_table(rows, "  ");

    // Histograms start under the column of the means.
    std::size_t name_width = display_width(rows.front().front());
    for (const table_row& row : rows) name_width = std::max(name_width, display_width(row.front()));
    const std::string histogram_indent(2 + name_width + 2, ' ');
    std::size_t label_width = 0;
    for (const scenario_run& run : runs)
        label_width = std::max(
            label_width,
            format_measure_value(run.result.outputs.bin_centres.front(), *run.measure).size());

    std::string out = scenario_heading(runs.front());
    std::size_t line_end = table.find('\n');
    out += table.substr(0, line_end + 1);
    for (const scenario_run& run : runs) {
        const std::size_t next = table.find('\n', line_end + 1);
        out += table.substr(line_end + 1, next - line_end);
        out += histogram_indent + histogram_text(run, unicode, label_width) + "\n";
        line_end = next;
    }
    const bool any_failed = std::any_of(runs.begin(), runs.end(), [](const scenario_run& run) {
        return run.summary.trials_without_result > 0;
    });
    if (any_failed)
        out +=
            "  Trials without a result: the mean covers the trials with one; they sort to the "
            "bottom of the percentiles (n/a where a percentile falls on one).\n";
    if (std::any_of(runs.begin(), runs.end(),
                    [](const scenario_run& run) { return run.measure->is_rate(); }))
        out += "  " + rate_precision_note() + "\n";
    return out;
}

// "+1,234" or "-0.52%": a difference of two figures, n/a where either is none.
std::string difference_cell(const std::optional<double>& value, const std::optional<double>& first,
                            const measure_info& measure)
{
    if (!value || !first) return "n/a";
    const double d = *value - *first;
    return (d > 0.0 ? "+" : "") + format_measure_value(d, measure);
}

// A table: its heading, then a row per run made by row_of(run) on
// `threads` threads; a run whose row is empty has none.
template <class RowOf>
std::vector<table_row> table_of(table_row heading, std::span<const scenario_run> runs,
                                unsigned threads, RowOf row_of)
{
    std::vector<table_row> rows(runs.size() + 1);
    rows[0] = std::move(heading);
    for_each_in_parallel(runs.size(), threads, 0,
                         [&](std::size_t i) { rows[i + 1] = row_of(runs[i]); }, {});
    std::erase_if(rows, [](const table_row& row) { return row.empty(); });
    return rows;
}

// Each later file's runs against the first file's run of the same measure.
std::string differences_to_first(std::span<const scenario_run> runs, unsigned threads)
{
    const std::vector<table_row> rows = table_of(
        {"file", "measure", "mean", "P5", "P50", "P95"}, runs, threads,
        [&](const scenario_run& run) -> table_row {
            if (run.file_index == runs.front().file_index) return {};
            const auto first = std::find_if(runs.begin(), runs.end(), [&](const scenario_run& r) {
                return r.file_index == runs.front().file_index && r.measure == run.measure;
            });
            if (first == runs.end()) return {};
            const run_summary& s = run.summary;
            const run_summary& f = first->summary;
            const measure_info& m = *run.measure;
            return {terminal_text(run.file),
                    std::string(m.name),
                    difference_cell(s.mean, f.mean, m),
                    difference_cell(s.percentile<5>(), f.percentile<5>(), m),
                    difference_cell(s.percentile<50>(), f.percentile<50>(), m),
                    difference_cell(s.percentile<95>(), f.percentile<95>(), m)};
        });
    if (rows.size() == 1) return "";
    return "\ndifference to " + terminal_text(runs.front().file) + "\n" +
           render_table(rows, "  ", 2);
}

std::string overview(std::span<const scenario_run> runs, unsigned threads)
{
    const std::vector<table_row> rows =
        table_of({"file", "measure", "mean", "P5", "P50", "P95", "share below", "no result"}, runs,
                 threads, [](const scenario_run& run) -> table_row {
                     const run_summary& s = run.summary;
                     return {terminal_text(run.file),
                             std::string(run.measure->name),
                             format_measure_value(s.mean, *run.measure),
                             format_measure_value(s.percentile<5>(), *run.measure),
                             format_measure_value(s.percentile<50>(), *run.measure),
                             format_measure_value(s.percentile<95>(), *run.measure),
                             below_cell(run),
                             format_amount(s.trials_without_result)};
                 });
    return "overview\n" + render_table(rows, "  ", 2) + differences_to_first(runs, threads);
}

}  // namespace

std::string summary_heading(std::uint32_t seed)
{
    const std::string n = std::to_string(seed);
    return std::string("propsim ") + propsim_version_string() + ", " +
           format_amount(PROPSIM_TRIAL_COUNT) + " trials per run, seed " + n +
           " (repeat with --seed " + n + ")\n";
}

std::string summary_report(std::span<const scenario_run> runs, bool unicode, unsigned threads)
{
    // Runs of one file are adjacent: one block each.
    std::vector<std::span<const scenario_run>> files;
    for (std::size_t first = 0; first < runs.size();) {
        std::size_t end = first;
        while (end < runs.size() && runs[end].file_index == runs[first].file_index) ++end;
        files.push_back(runs.subspan(first, end - first));
        first = end;
    }
    std::vector<std::string> blocks(files.size());
    for_each_in_parallel(files.size(), threads, 0,
                         [&](std::size_t i) { blocks[i] = scenario_block(files[i], unicode); }, {});
    std::string out;
    for (const std::string& block : blocks) out += "\n" + block;
    if (files.size() > 1) out += "\n" + overview(runs, threads);
    return out;
}

std::string poor_outcome_label(const scenario_run& run)
{
    return "share below " + format_measure_value(run.summary.threshold, *run.measure);
}

}  // namespace propsim_tools
