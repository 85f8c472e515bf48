#include "trace.h"

#include <poll.h>
#include <sched.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace propsim {

namespace {

// The doubles nearest to 10^k, for k from LOWEST_SCALE to HIGHEST_SCALE;
// those from 10^0 to 10^22 are exact.
constexpr int LOWEST_SCALE = -17;
constexpr int HIGHEST_SCALE = 22;
constexpr double POWERS_OF_TEN[] = {
    1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4,
    1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
    1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19, 1e20, 1e21, 1e22};
static_assert(std::size(POWERS_OF_TEN) == HIGHEST_SCALE - LOWEST_SCALE + 1);

double scaled_by_power_of_ten(double magnitude, int k)
{
    return magnitude * POWERS_OF_TEN[k - LOWEST_SCALE];
}

// a if `condition`, else b, without a branch: numbers near a power of ten
// take either side at random.
std::uint64_t pick(bool condition, std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>(condition);
    return (a & mask) | (b & ~mask);
}

// A positive number rounded to six significant digits: digits x 10^(exponent - 5),
// digits from 100000 to 999999.
struct six_digits {
    std::uint32_t digits;
    int exponent;
};

// How far the scaled magnitude y below can be from the exact product: the
// power of ten is off by at most 2^-53 of itself, so the product by at most
// 2^-53 x 10^6, and its rounding adds at most half a unit in the last place
// of a number below 2^20, 2^-33. Both together stay below 2^-31.
constexpr double SCALING_ERROR = 0x1p-31;

// Rounds `magnitude` (positive and finite) to six significant digits, as the
// exact conversion does (to nearest, ties to even), from one multiplication
// by a power of ten: y = magnitude x 10^(5 - exponent), between 10^5 and
// 10^6. y is within SCALING_ERROR of the exact product, so both lie on the
// same side of every half-integer, and round to the same integer, unless y
// is closer than that to a half-integer: then false sends the number to the
// exact conversion. So does a magnitude outside the powers' range.
// Near 10^5 and 10^6 either neighbouring exponent gives the same digits.
bool round_to_six_digits(double magnitude, six_digits& out)
{
    if (!(magnitude >= 1e-16 && magnitude < 1e22)) return false;
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int binary_exponent = static_cast<int>(bits >> 52) - 1023;
    // floor(binary_exponent x log10(2)): the decimal exponent, or one less.
    const int low = (binary_exponent * 78913) >> 18;
    const double at_low = scaled_by_power_of_ten(magnitude, 5 - low);
    const double at_high = scaled_by_power_of_ten(magnitude, 4 - low);
    const bool high = at_low >= 1e6;
    const double y = std::bit_cast<double>(
        pick(high, std::bit_cast<std::uint64_t>(at_high), std::bit_cast<std::uint64_t>(at_low)));
    int exponent = low + (high ? 1 : 0);
    if (!(y >= 1e5)) return false;
    auto digits = static_cast<std::uint32_t>(y);
    const double fraction = y - digits;  // exact
    if (fraction > 0.5 - SCALING_ERROR && fraction < 0.5 + SCALING_ERROR) return false;
    digits += fraction > 0.5 ? 1 : 0;
    if (digits == 1000000) {  // 999999.5 and above: one digit more
        digits = 100000;
        ++exponent;
    }
    out = {digits, exponent};
    return true;
}

// Characters packed into a word, the first in the lowest byte.
using packed_chars = std::uint64_t;

// Stores the first `count` characters of `chars` (count at most 8).
template <std::size_t count>
void store(char* out, packed_chars chars)
{
    if constexpr (std::endian::native == std::endian::big) chars = __builtin_bswap64(chars);
    std::memcpy(out, &chars, count);
}

// 00 to 99 as two characters each.
constexpr auto DIGIT_PAIRS = [] {
    std::array<std::uint16_t, 100> all{};
    for (std::uint32_t n = 0; n < 100; ++n)
        all[n] = static_cast<std::uint16_t>(('0' + n / 10) | ('0' + n % 10) << 8);
    return all;
}();

packed_chars two_digits(std::uint32_t n) { return DIGIT_PAIRS[n]; }

// The six digits of 100000 to 999999 as characters.
packed_chars six_digit_chars(std::uint32_t digits)
{
    const std::uint32_t first = digits / 10000;
    const std::uint32_t rest = digits - first * 10000;
    const std::uint32_t middle = rest / 100;
    return two_digits(first) | two_digits(middle) << 16 | two_digits(rest - middle * 100) << 32;
}

// The %g form of a rounded number whose exponent has at most two digits:
// the digits as a word, the decimal point put in by shifts. The exponent
// form (d.ddddde+xx) and the plain form with a whole part (ddd.ddd) are
// built alike, without a branch between them. Stores within NUMBER_MAX bytes,
// some of them past the returned length.
std::size_t write_six_digits(char* out, bool negative, six_digits n)
{
    char* const start = out;
    *out = '-';
    out += negative ? 1 : 0;
    const packed_chars digits = six_digit_chars(n.digits);
    // Digits after the last that is not 0; the first never is.
    const int trailing_zeros = std::countl_zero((digits - 0x303030303030u) << 16) / 8;
    const int significant = 6 - trailing_zeros;
    if (n.exponent >= -4 && n.exponent < 0) {  // 0.000ddddd
        const int zeros = -n.exponent - 1;
        store<6>(out, 0x303030302E30u);  // "0.0000"
        store<6>(out + 2 + zeros, digits);
        return static_cast<std::size_t>(out - start + 2 + zeros + significant);
    }
    const bool exponent_form = n.exponent >= 6 || n.exponent < -4;
    // The digits before the point, then the point and the rest if any is not 0.
    const int whole = exponent_form ? 1 : n.exponent + 1;
    const int shift = 8 * whole;
    const packed_chars whole_digits = digits & ((packed_chars{1} << shift) - 1);
    constexpr packed_chars point = '.';
    store<8>(out, whole_digits | point << shift | (digits >> shift) << (shift + 8));
    out += significant > whole ? significant + 1 : whole;
    // The exponent, stored in any case and kept in the exponent form only.
    const auto e = static_cast<std::uint32_t>(n.exponent < 0 ? -n.exponent : n.exponent);
    const packed_chars sign = n.exponent < 0 ? packed_chars{'-'} : packed_chars{'+'};
    store<4>(out, 'e' | sign << 8 | two_digits(e % 100) << 16);
    out += exponent_form ? 4 : 0;
    return static_cast<std::size_t>(out - start);
}

}  // namespace

std::size_t format_general6(char* out, double value)
{
    const bool negative = std::signbit(value);
    six_digits rounded;
    if (round_to_six_digits(negative ? -value : value, rounded))
        return write_six_digits(out, negative, rounded);
    // Zero, infinities, NaN, the far ends of the range and the undecided
    // halves: the exact conversion. Any NaN is written "nan": its sign is an
    // accident of operand order.
    if (value != value) value = std::numeric_limits<double>::quiet_NaN();
    const auto result = std::to_chars(out, out + NUMBER_MAX, value, std::chars_format::general, 6);
    return static_cast<std::size_t>(result.ptr - out);
}

namespace {

// "<label><number>\n" at `out`, which has room for the label, NUMBER_MAX and
// the newline; returns the line's length.
std::size_t format_number_line(char* out, std::string_view label, double value)
{
    std::memcpy(out, label.data(), label.size());
    std::size_t length = label.size() + format_general6(out + label.size(), value);
    out[length++] = '\n';
    return length;
}

}  // namespace

std::size_t format_price_line(std::span<char, PRICE_LINE_MAX> out, double purchase_price)
{
    return format_number_line(out.data(), PRICE_LABEL, purchase_price);
}

std::size_t format_index_line(std::span<char, INDEX_LINE_MAX> out, int index)
{
    std::memcpy(out.data(), INDEX_LABEL.data(), INDEX_LABEL.size());
    char* digits = out.data() + INDEX_LABEL.size();
    char* end = std::to_chars(digits, digits + INT_MAX_DIGITS, index).ptr;
    *end++ = '\n';
    return static_cast<std::size_t>(end - out.data());
}

std::size_t format_quantile_line(std::span<char, QUANTILE_LINE_MAX> out, double quantile)
{
    return format_number_line(out.data(), QUANTILE_LABEL, quantile);
}

namespace {

// A hint to the processor that this thread is waiting on another.
inline void pause_briefly()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Waits until `fd` takes more output; false when it cannot be waited on.
bool wait_until_writable(int fd)
{
    pollfd wanted{fd, POLLOUT, 0};
    return poll(&wanted, 1, -1) >= 0 || errno == EINTR;
}

// How a line's writes to a descriptor ended.
enum class written { whole, failed, stuck };

// Completes a line after its first write to `fd` returned `count`: a
// partial write is continued, an interrupted one made again, a full
// non-blocking descriptor waited on. On failure `line` and `length` are
// what is still to go.
[[gnu::noinline]] written finish_line(int fd, const char*& line, std::size_t& length, ssize_t count)
{
    for (;;) {
        if (count > 0) {
            line += count;
            length -= static_cast<std::size_t>(count);
            if (length == 0) return written::whole;
        } else if (count == 0) {
            return written::stuck;  // takes nothing and reports no error
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait_until_writable(fd)) return written::failed;
        } else if (errno != EINTR) {
            return written::failed;
        }
        count = ::write(fd, line, length);
    }
}

// Writes the whole line to `fd`, in one write unless that is interrupted,
// partial or refused for now.
inline written write_whole(int fd, const char*& line, std::size_t& length)
{
    const ssize_t count = ::write(fd, line, length);
    if (count == static_cast<ssize_t>(length)) return written::whole;
    return finish_line(fd, line, length, count);
}

// The rest of a line whose write to the descriptor failed, or all of it
// when there is no descriptor: the stream writes it itself and, if that
// fails too, records the failure as for any write of its own. False when
// the stream has failed.
bool write_through_stream(std::FILE* out, const char* line, std::size_t length)
{
    fwrite_unlocked(line, 1, length, out);
    return fflush_unlocked(out) == 0;
}

// Takes the stream's lock. A thread that waits in flockfile sleeps until
// the holder's unlock wakes it, and that round trip through the kernel is
// longer than a block's writes take: threads tracing at once would spend more
// time handing the lock on than writing. So the lock is tried again after a
// few pauses, a few times, then between yields of the processor (which lets a
// holder that shares this processor run), and only then slept on. With many
// processors this does as well as spinning alone, with few better than
// spinning or sleeping at once; pauses that grow between tries lose time (the
// lock lies free while its waiters pause). bench/README.md has the figures.
void lock_stream(std::FILE* stream)
{
    constexpr int SPINNING_TRIES = 16;
    constexpr int PAUSES_BETWEEN_TRIES = 16;
    constexpr int YIELDING_TRIES = 1000;
    for (int t = 0; t < SPINNING_TRIES; ++t) {
        if (ftrylockfile(stream) == 0) return;
        for (int p = 0; p < PAUSES_BETWEEN_TRIES; ++p) pause_briefly();
    }
    for (int t = 0; t < YIELDING_TRIES; ++t) {
        if (ftrylockfile(stream) == 0) return;
        sched_yield();
    }
    flockfile(stream);
}

// Writes lines to the standard output stream's descriptor, output the
// stream holds already going first. The stream's lock is held across all
// the lines, or only while that output goes (side by side, below).
class standard_output_writer {
public:
    explicit standard_output_writer(bool side_by_side) : out_(stdout), held_(!side_by_side)
    {
        lock_stream(out_);
        if (__fpending(out_) > 0) fflush_unlocked(out_);
        fd_ = fileno_unlocked(out_);
        if (!held_) funlockfile(out_);
    }
    ~standard_output_writer()
    {
        if (held_) funlockfile(out_);
    }
    standard_output_writer(const standard_output_writer&) = delete;
    standard_output_writer& operator=(const standard_output_writer&) = delete;

    // One line; false when the stream has failed. The rest of a line whose
    // write failed, or all of it without a descriptor, goes through the
    // locked stream.
    bool write(const char* line, std::size_t length)
    {
        if (fd_ >= 0) {
            const written w = write_whole(fd_, line, length);
            if (w == written::whole) return true;
            if (w == written::stuck) return false;
        }
        if (held_) return write_through_stream(out_, line, length);
        flockfile(out_);
        const bool ok = write_through_stream(out_, line, length);
        funlockfile(out_);
        return ok;
    }

private:
    std::FILE* out_;
    bool held_;
    int fd_;
};

// Whether the lines of a block are written without holding the stream's
// lock, each thread's side by side with the others': where the descriptor is
// a character device (/dev/null, a terminal), whose writes the kernel does
// not put in line behind each other. A write costs more once the process
// has a second thread (the kernel takes a reference on the shared file for
// each), and eight threads held to one writer at a time made 0.80 to 0.89
// of the calls per second of a process's only thread on /dev/null; side by
// side, 1.02 to 1.06. To a regular file (or a pipe) the kernel takes a lock
// of its own for each write, and eight threads writing side by side there
// made half the calls per second that they make handing the stream's lock
// on once a block. Asked once per call: the stream's descriptor rarely
// changes, and a stale answer only chooses the slower way.
bool writes_side_by_side()
{
    const int fd = fileno(stdout);
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

// A sink's context that says the writes go side by side; null that they do not.
char side_by_side_tag;

void write_line_to_standard_output(void* side_by_side, const char* line, std::size_t length)
{
    const int saved_errno = errno;
    standard_output_writer out(side_by_side != nullptr);
    if (out.write(line, length)) errno = saved_errno;
}

bool write_lines_to_standard_output(void* side_by_side, const char* text, const line_ref* lines,
                                    int count)
{
    const int saved_errno = errno;
    standard_output_writer out(side_by_side != nullptr);
    for (int i = 0; i < count; ++i)
        if (!out.write(text + lines[i].offset, lines[i].length)) return false;
    errno = saved_errno;
    return true;
}

}  // namespace

trace_sink standard_output_trace()
{
    const int saved_errno = errno;
    void* const side_by_side = writes_side_by_side() ? &side_by_side_tag : nullptr;
    errno = saved_errno;
    return trace_sink{&write_line_to_standard_output, side_by_side,
                      &write_lines_to_standard_output};
}

}  // namespace propsim
