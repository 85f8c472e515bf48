#include "deflated.h"

#include <zlib.h>

namespace propsim_tools {

static_assert(DEFLATE_FASTEST == Z_BEST_SPEED && DEFLATE_DEFAULT == Z_DEFAULT_COMPRESSION);

std::optional<std::string> deflated(std::string_view bytes, deflate_wrapper wrapper, int level)
{
    // The widest window; negative for no wrapper, 16 more for gzip's.
    const int window_bits = wrapper == deflate_wrapper::gzip ? MAX_WBITS + 16 : -MAX_WBITS;
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace propsim_tools
