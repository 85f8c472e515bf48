#include "workbook_loader.h"

#include <stdexcept>

#include "program_module.h"

namespace propsim_tools {

const workbook_makers& workbooks()
{
    // Loaded once; a command makes at most one workbook, after its runs.
    static const auto entry = program_module_entry(PROPSIM_WORKBOOK_MODULE, WORKBOOK_ENTRY_NAME);
    if (const auto* problem = std::get_if<std::string>(&entry))
        throw std::runtime_error("--xlsx: " + *problem);
    return *reinterpret_cast<workbook_entry>(std::get<void*>(entry))();
}

}  // namespace propsim_tools
