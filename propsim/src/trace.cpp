#include "trace.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

namespace propsim {

namespace {

void write_to_standard_output(void*, const char* line, std::size_t length)
{
    // One locked write and flush per line: the stream's buffer then holds
    // whole lines only, and each flush writes them with one system call.
    std::FILE* out = stdout;
    flockfile(out);
    std::fwrite(line, 1, length, out);
    std::fflush(out);
    funlockfile(out);
}

}  // namespace

trace_sink standard_output_trace() { return trace_sink{&write_to_standard_output, nullptr}; }

std::size_t format_general6(char* out, double value)
{
    // General format with precision 6 is the %g form: at most six significant
    // digits, trailing zeros dropped, exponent form below 1e-4 and from 1e6.
    // Any NaN is written "nan": its sign is an accident of operand order.
    if (value != value) value = std::numeric_limits<double>::quiet_NaN();
    const auto result =
        std::to_chars(out, out + GENERAL6_MAX, value, std::chars_format::general, 6);
    return static_cast<std::size_t>(result.ptr - out);
}

std::size_t format_double_line(char* out, const char* label, std::size_t label_length, double value)
{
    std::memcpy(out, label, label_length);
    std::size_t length = label_length + format_general6(out + label_length, value);
    out[length++] = '\n';
    return length;
}

std::size_t format_int_line(char* out, const char* label, std::size_t label_length, int value)
{
    std::memcpy(out, label, label_length);
    const auto result = std::to_chars(out + label_length, out + TRACE_LINE_MAX - 1, value);
    std::size_t length = static_cast<std::size_t>(result.ptr - out);
    out[length++] = '\n';
    return length;
}

}  // namespace propsim
