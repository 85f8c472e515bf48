// Aligned columns of text for the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace propsim_tools {

using table_row = std::vector<std::string>;

// Each row on its own line after `indent`: the first `left_columns` columns
// aligned left, the others right, two spaces apart. Widths count UTF-8
// characters.
std::string render_table(const std::vector<table_row>& rows, std::string_view indent,
                         std::size_t left_columns = 1);

// Characters, not bytes, of UTF-8 text.
std::size_t display_width(std::string_view text);

}  // namespace propsim_tools
