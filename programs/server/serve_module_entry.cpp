// The serve module's entry (see serve_module.h).
#include <ostream>
#include <type_traits>

#include "serve_module.h"

extern "C" __attribute__((visibility("default"))) int propsim_serve_main(
    const propsim_tools::serve_options* options, std::ostream* out, std::ostream* err)
{
    return propsim_tools::serve_command(*options, *out, *err);
}

// The program calls it through this type, by the name SERVE_ENTRY_NAME.
static_assert(std::is_same_v<decltype(&propsim_serve_main), propsim_tools::serve_entry>);
