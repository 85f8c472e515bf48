#include "summary_report.h"

#include <algorithm>
#include <array>
#include <sstream>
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

// Each later file's run against the first file's run of the same measure:
// no row for the first file's runs, nor for a measure the first did not run.
table_row difference_row(std::span<const scenario_run> first_file, const scenario_run& run)
{
    if (run.file_index == first_file.front().file_index) return {};
    const auto first =
        std::find_if(first_file.begin(), first_file.end(),
                     [&](const scenario_run& r) { return r.measure == run.measure; });
    if (first == first_file.end()) return {};
    const run_summary& s = run.summary;
    const run_summary& f = first->summary;
    const measure_info& m = *run.measure;
    return {terminal_text(run.file),
            std::string(m.name),
            difference_cell(s.mean, f.mean, m),
            difference_cell(s.percentile<5>(), f.percentile<5>(), m),
            difference_cell(s.percentile<50>(), f.percentile<50>(), m),
            difference_cell(s.percentile<95>(), f.percentile<95>(), m)};
}

table_row overview_row(const scenario_run& run)
{
    const run_summary& s = run.summary;
    return {terminal_text(run.file),
            std::string(run.measure->name),
            format_measure_value(s.mean, *run.measure),
            format_measure_value(s.percentile<5>(), *run.measure),
            format_measure_value(s.percentile<50>(), *run.measure),
            format_measure_value(s.percentile<95>(), *run.measure),
            below_cell(run),
            format_amount(s.trials_without_result)};
}

// A table of the heading and every row that is not empty; the rows are
// moved into it.
std::string table_text(table_row heading, std::vector<table_row>& rows)
{
    std::vector<table_row> shown;
    shown.reserve(rows.size() + 1);
    shown.push_back(std::move(heading));
    for (table_row& row : rows)
        if (!row.empty()) shown.push_back(std::move(row));
    return render_table(shown, "  ", 2);
}

}  // namespace

std::string summary_heading(std::uint32_t seed)
{
    const std::string n = std::to_string(seed);
    return std::string("propsim ") + propsim_version_string() + ", " +
           format_amount(PROPSIM_TRIAL_COUNT) + " trials per run, seed " + n +
           " (repeat with --seed " + n + ")\n";
}

summary_builder::summary_builder(std::span<const scenario_run> runs, bool unicode)
    : runs_(runs),
      unicode_(unicode),
      file_of_(runs.size()),
      overview_rows_(runs.size()),
      difference_rows_(runs.size()),
      difference_made_(runs.size(), 0)
{
    // Runs of one file are adjacent: one block each.
    for (std::size_t first = 0; first < runs.size();) {
        std::size_t end = first;
        while (end < runs.size() && runs[end].file_index == runs[first].file_index)
            file_of_[end++] = files_.size();
        files_.push_back(runs.subspan(first, end - first));
        first = end;
    }
    blocks_.resize(files_.size());
    runs_left_ = std::vector<std::atomic<std::size_t>>(files_.size());
    for (std::size_t f = 0; f < files_.size(); ++f) runs_left_[f].store(files_[f].size());
}

void summary_builder::run_ended(std::size_t i)
{
    const std::size_t file = file_of_[i];
    if (files_.size() > 1) {
        overview_rows_[i] = overview_row(runs_[i]);
        // The first file's figures are complete once its last run has ended.
        if (runs_left_[0].load(std::memory_order_acquire) == 0) {
            difference_rows_[i] = difference_row(files_[0], runs_[i]);
            difference_made_[i] = 1;
        }
    }
    // The last of a file's runs to end makes its block, seeing the others'
    // figures through the count they each lowered.
    if (runs_left_[file].fetch_sub(1, std::memory_order_acq_rel) == 1)
        blocks_[file] = scenario_block(files_[file], unicode_);
}

void summary_builder::write(std::ostream& out, unsigned threads)
{
    const bool several_files = files_.size() > 1;
    if (several_files)
        for (std::size_t i = 0; i < runs_.size(); ++i)
            if (difference_made_[i] == 0) difference_rows_[i] = difference_row(files_[0], runs_[i]);
    // The files' tables written out one after another while the overview's
    // two tables are laid out: joining the tables first only copied them.
    std::array<std::string, 2> overview;
    for_each_in_parallel(
        overview.size() + 1, threads, 0,
        [&](std::size_t part) {
            if (part == 0) {
                for (const std::string& block : blocks_) out << '\n' << block;
            } else if (several_files && part == 1) {
                overview[0] = "\noverview\n" + table_text({"file", "measure", "mean", "P5", "P50",
                                                           "P95", "share below", "no result"},
                                                          overview_rows_);
            } else if (several_files &&
                       std::any_of(difference_rows_.begin(), difference_rows_.end(),
                                   [](const table_row& row) { return !row.empty(); })) {
                overview[1] =
                    "\ndifference to " + terminal_text(runs_.front().file) + "\n" +
                    table_text({"file", "measure", "mean", "P5", "P50", "P95"}, difference_rows_);
            }
        },
        {});
    out << overview[0] << overview[1];
}

std::string summary_builder::text(unsigned threads)
{
    std::ostringstream out;
    write(out, threads);
    return std::move(out).str();
}

std::string summary_report(std::span<const scenario_run> runs, bool unicode, unsigned threads)
{
    summary_builder summary(runs, unicode);
    for_each_in_parallel(runs.size(), threads, 0, [&](std::size_t i) { summary.run_ended(i); }, {});
    return summary.text(threads);
}

std::string poor_outcome_label(const scenario_run& run)
{
    return "share below " + format_measure_value(run.summary.threshold, *run.measure);
}

}  // namespace propsim_tools
