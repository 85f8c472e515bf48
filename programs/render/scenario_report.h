// The report of one scenario made whole: its run, its pro forma and its
// sensitivity, all with one seed, and its warnings, laid out by
// report_html. The program's `report` and the server's report route both
// make it here, so that the same inputs give the same bytes.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "measures.h"
#include "report_html.h"
#include "scenario_file.h"

namespace propsim_tools {

struct report_request {
    const scenario_input& scenario;
    const nlohmann::json& file;  // the scenario file as read
    std::string file_name;       // names the run; its stem titles a file without a name
    const measure_info& measure;
    std::uint32_t seed;
    unsigned threads;  // the sensitivity's runs at once; the report is the same for any
    const paper_size& paper;
    std::string date;  // as report_date gives it
};

// The report's date as "YYYY-MM-DD" in UTC: SOURCE_DATE_EPOCH's (seconds since
// 1970) where it holds a whole number, so that a report can be made again to
// the byte, else today's.
std::string report_date(const char* source_date_epoch, std::time_t now);

// report_date of this process's SOURCE_DATE_EPOCH and the clock.
std::string report_date_now();

std::string scenario_report(const report_request& request);

}  // namespace propsim_tools
