// The workbook module's entry (see workbook_module.h).
#include <type_traits>

#include "workbook_module.h"

extern "C" __attribute__((visibility("default"))) const propsim_tools::workbook_makers*
propsim_workbook_makers()
{
    static constexpr propsim_tools::workbook_makers makers{&propsim_tools::pro_forma_workbook,
                                                           &propsim_tools::sensitivity_workbook,
                                                           &propsim_tools::runs_workbook};
    return &makers;
}

// The program calls it through this type, by the name WORKBOOK_ENTRY_NAME.
static_assert(std::is_same_v<decltype(&propsim_workbook_makers), propsim_tools::workbook_entry>);
