#include "serve_module.h"

#include <ostream>

#include "exit_status.h"
#include "program_module.h"

namespace propsim_tools {

int serve_from_module(const serve_options& options, std::ostream& out, std::ostream& err)
{
    const auto entry = program_module_entry(PROPSIM_SERVE_MODULE, SERVE_ENTRY_NAME);
    if (const auto* problem = std::get_if<std::string>(&entry)) {
        err << "propsim: serve: " << *problem << "\n";
        return exit_failed;
    }
    return reinterpret_cast<serve_entry>(std::get<void*>(entry))(&options, &out, &err);
}

}  // namespace propsim_tools
