// The trace: the three lines each trial writes, how each is built, and where
// the lines go.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace propsim {

// A double in the stream's default form: %g with precision 6 (at most six
// significant digits, trailing zeros dropped, exponent form below 1e-4 and
// from 1e6, at least two exponent digits), a full stop as the decimal point
// whatever the locale. Writes at most NUMBER_MAX characters at `out` and
// returns how many.
inline constexpr std::size_t NUMBER_MAX = 13;  // "-1.79769e+308"
std::size_t format_general6(char* out, double value);

// The lines of one trial, in this order, each ended by a newline:
//   "Purchase Price = <the trial's shocked purchase price>"
//   "Random Number (4) = <the index of its fourth draw, a decimal integer>"
//   "Cume PDF (4) = <the quantile of that draw>"
inline constexpr std::string_view PRICE_LABEL = "Purchase Price = ";
inline constexpr std::string_view INDEX_LABEL = "Random Number (4) = ";
inline constexpr std::string_view QUANTILE_LABEL = "Cume PDF (4) = ";

// The longest line of each kind, newline included.
inline constexpr std::size_t INT_MAX_DIGITS = 11;  // "-2147483648"
inline constexpr std::size_t PRICE_LINE_MAX = PRICE_LABEL.size() + NUMBER_MAX + 1;
inline constexpr std::size_t INDEX_LINE_MAX = INDEX_LABEL.size() + INT_MAX_DIGITS + 1;
inline constexpr std::size_t QUANTILE_LINE_MAX = QUANTILE_LABEL.size() + NUMBER_MAX + 1;

// Room for any trace line.
inline constexpr std::size_t TRACE_LINE_MAX =
    std::max({PRICE_LINE_MAX, INDEX_LINE_MAX, QUANTILE_LINE_MAX});

// The one builder of each kind of line: each writes its whole line into room
// for the longest and returns the line's length.
std::size_t format_price_line(std::span<char, PRICE_LINE_MAX> out, double purchase_price);
std::size_t format_index_line(std::span<char, INDEX_LINE_MAX> out, int index);
std::size_t format_quantile_line(std::span<char, QUANTILE_LINE_MAX> out, double quantile);

// A line among others in one piece of text: its first byte's offset and its
// length.
struct line_ref {
    std::uint16_t offset;
    std::uint16_t length;
};

// Where the trace lines of a call go, in order, each whole with its newline.
// A sink without write_line discards the trace, and the lines are then not
// even built. write_lines, where set, takes several consecutive lines at
// once and says whether the output still works; after a false the rest of
// the call's trace is dropped.
struct trace_sink {
    void (*write_line)(void* context, const char* line, std::size_t length) = nullptr;
    void* context = nullptr;
    bool (*write_lines)(void* context, const char* text, const line_ref* lines,
                        int count) = nullptr;

    bool enabled() const { return write_line != nullptr; }
    void write(const char* line, std::size_t length) const { write_line(context, line, length); }

    // `count` lines of `text`, in order.
    bool write(const char* text, const line_ref* lines, int count) const
    {
        if (write_lines != nullptr) return write_lines(context, text, lines, count);
        for (int i = 0; i < count; ++i)
            write_line(context, text + lines[i].offset, lines[i].length);
        return true;
    }
};

// The process's standard output stream. Each line is one write of the
// stream's file descriptor, made after the stream's own buffered output has
// gone first; the stream's lock is taken once for all the lines of a block,
// and held across their writes unless the descriptor is a character device
// (/dev/null, a terminal), where threads write side by side. A write
// interrupted by a signal is made again, a full non-blocking descriptor is
// waited on until it drains, and a partial write is completed, so that no
// line is lost or written twice. Any other failure (a closed descriptor, a
// reader gone, a full device, an I/O error) hands the rest of the failing
// line to the stream, which records the failure in its error state as for
// any failed write; the call then drops the rest of its trace. A stream
// without a descriptor (one a host put in place of the standard output, say
// over memory) takes each line with a write and a flush of its own.
trace_sink standard_output_trace();

}  // namespace propsim
