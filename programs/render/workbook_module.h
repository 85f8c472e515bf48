// The workbooks live in a module of their own that the program loads only
// when a command writes one: the workbook library, and the compression and
// cryptography libraries it brings, then cost the other commands nothing when
// the program starts.
#pragma once

#include "report_workbooks.h"

namespace propsim_tools {

// The module's workbooks, by pointer.
struct workbook_makers {
    decltype(&pro_forma_workbook) pro_forma;
    decltype(&sensitivity_workbook) sensitivity;
    decltype(&runs_workbook) runs;
};

// The module's one entry, found by this name: its workbooks.
inline constexpr const char* WORKBOOK_ENTRY_NAME = "propsim_workbook_makers";
using workbook_entry = const workbook_makers* (*)();

}  // namespace propsim_tools
