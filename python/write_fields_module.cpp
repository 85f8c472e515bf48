// Writes the Python package's _fields.py: the scenario's fields, the
// measures and the default one, the summaries' percentiles and the area
// statistics as Python values, from the libraries' one list of each, so that
// the package's ctypes struct and names are built from the same lists as the
// libraries'.
//
//   write_fields_module OUTPUT.py
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "field_table.h"
#include "measures.h"
#include "summary_percentiles.h"
#include "zipstats.h"

namespace {

using namespace propsim_tables;

// A Python string literal; the meanings hold no quote or backslash of their own.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string_view kind_token(field_kind k)
{
    switch (k) {
    case field_kind::series: return "series";
    case field_kind::number: return "number";
    case field_kind::whole: return "whole";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: write_fields_module OUTPUT.py\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "\"\"\"The scenario's fields, the measures, the summaries' percentiles and the\n"
           "area statistics, written from the lists of them (propsim_fields.h,\n"
           "summary_percentiles.h, zipstats.h) when the package is built. Do not edit.\"\"\"\n\n"
           "# name, kind (series, number, whole), unit, shocked by (a volatility field or \"\"),\n"
           "# required, meaning; in the order of propsim_scenario's members.\n"
           "FIELDS = (\n";
    for (const field_row& f : scenario_fields)
        out << "    (" << quoted(f.name) << ", " << quoted(kind_token(f.kind)) << ", "
            << quoted(unit_name(f.unit)) << ", " << quoted(volatility_name(f.shocked_by)) << ", "
            << (f.need == field_need::required ? "True" : "False") << ", " << quoted(f.meaning)
            << "),\n";
    out << ")\n\n# number, name, title, after tax, rate (scenario, zero, solved), unit.\n"
           "MEASURE_TABLE = (\n";
    for (const measure_row& m : measures) {
        const std::string_view rate = m.rate == measure_rate::scenario ? "scenario"
                                      : m.rate == measure_rate::zero   ? "zero"
                                                                       : "solved";
        out << "    (" << m.number << ", " << quoted(m.name) << ", " << quoted(m.title) << ", "
            << (m.after_tax() ? "True" : "False") << ", " << quoted(rate) << ", "
            << quoted(unit_name(m.unit)) << "),\n";
    }
    out << ")\n\n# The number of the measure of a scenario that names none.\nDEFAULT_MEASURE = "
        << propsim_tools::default_measure
        << "\n\n# The percentiles of a summary, as p of P(p).\nSUMMARY_PERCENTILES = (";
    const char* separator = "";
    for (const int p : propsim_tools::summary_percentiles) {
        out << separator << p;
        separator = ", ";
    }
    out << ")\n\n# The area statistics in census_lookup's output order: name, kind (amount,\n"
           "# share, ratio), decimal places, unit and range.\n"
           "AREA_STATISTICS = (\n";
#define PROPSIM_WRITE_STATISTIC_(number, name, kind, places, description)                \
    out << "    (" << quoted(#name) << ", " << quoted(#kind) << ", " << (places) << ", " \
        << quoted((description)) << "),\n";
    ZIPSTATS_STATISTICS(PROPSIM_WRITE_STATISTIC_)
#undef PROPSIM_WRITE_STATISTIC_
    out << ")\n";
    out.close();
    if (!out) {
        std::cerr << "write_fields_module: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
