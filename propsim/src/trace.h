// Where the trace lines of the trials go.
#pragma once

#include <cstddef>

namespace propsim {

// Receives each trace line whole, newline included. A sink without a
// function discards the trace, and the lines are then not even formatted.
struct trace_sink {
    void (*write_line)(void* context, const char* line, std::size_t length) = nullptr;
    void* context = nullptr;

    bool enabled() const { return write_line != nullptr; }
    void write(const char* line, std::size_t length) const { write_line(context, line, length); }
};

// Writes each line to the process's standard output stream in one piece and
// flushes it at once, so that lines of calls on several threads never split
// each other. A failing standard output is ignored.
trace_sink standard_output_trace();

// Room for the longest trace line: a 20-character label, a number of at most
// 13 characters ("-1.79769e+308") and the newline.
inline constexpr std::size_t TRACE_LINE_MAX = 64;

// Room for a double in the form below: at most 13 characters are written.
inline constexpr std::size_t GENERAL6_MAX = 16;

// A double in the stream's default form: %g with precision 6, a full stop
// as the decimal point whatever the locale. `out` holds GENERAL6_MAX; returns
// the number of characters written.
std::size_t format_general6(char* out, double value);

// One line "<label><number>\n"; returns its length. `out` holds TRACE_LINE_MAX.
std::size_t format_double_line(char* out, const char* label, std::size_t label_length,
                               double value);
std::size_t format_int_line(char* out, const char* label, std::size_t label_length, int value);

}  // namespace propsim
