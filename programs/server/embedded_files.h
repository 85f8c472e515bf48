// Files built into the program: the web page and the example scenarios,
// copied in at build time, so that serving them reads nothing at run time.
#pragma once

#include <span>
#include <string_view>

namespace propsim_tools {

struct embedded_file {
    std::string_view name;   // the file name, without folder
    std::string_view bytes;  // its content, byte for byte
};

// index.html, the style sheet and the script of the page (page/).
std::span<const embedded_file> page_files();

// The example scenarios (examples/*.json), in the order of their names.
std::span<const embedded_file> example_files();

}  // namespace propsim_tools
