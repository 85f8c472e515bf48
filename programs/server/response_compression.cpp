#include "response_compression.h"

#include <stdexcept>
#include <utility>

#include "deflated.h"
#include "http_text.h"

namespace propsim_tools {
namespace {

constexpr std::size_t smallest_compressed = 1024;

// "q=0", "q=0.0", "q=0.000" refuse a coding; any other weight accepts it.
bool is_zero_weight(std::string_view parameters)
{
    while (!parameters.empty()) {
        const std::size_t semicolon = parameters.find(';');
        const std::string_view p = trimmed(parameters.substr(0, semicolon));
        parameters.remove_prefix(semicolon == std::string_view::npos ? parameters.size()
                                                                     : semicolon + 1);
        if (!p.starts_with("q=") && !p.starts_with("Q=")) continue;
        const std::string_view weight = p.substr(2);
        return !weight.empty() && weight.front() == '0' &&
               weight.find_first_not_of("0.", 1) == std::string_view::npos;
    }
    return false;
}

bool is_text(std::string_view content_type)
{
    return content_type.starts_with("application/json") || content_type.starts_with("text/") ||
           content_type.starts_with("image/svg+xml");
}

}  // namespace

bool accepts_gzip(std::string_view accept_encoding)
{
    bool by_name = false, by_star = false, star_refused = false;
    while (!accept_encoding.empty()) {
        const std::size_t comma = accept_encoding.find(',');
        const std::string_view element = accept_encoding.substr(0, comma);
        accept_encoding.remove_prefix(comma == std::string_view::npos ? accept_encoding.size()
                                                                      : comma + 1);
        const std::size_t semicolon = element.find(';');
        const std::string coding = lower_case(trimmed(element.substr(0, semicolon)));
        const bool refused =
            semicolon != std::string_view::npos && is_zero_weight(element.substr(semicolon + 1));
        if (coding == "gzip" || coding == "x-gzip") {
            if (refused) return false;
            by_name = true;
        } else if (coding == "*") {
            by_star = !refused;
            star_refused = refused;
        }
    }
    return by_name || (by_star && !star_refused);
}

std::string gzip_compressed(std::string_view bytes)
{
    auto out = deflated(bytes, deflate_wrapper::gzip, DEFLATE_FASTEST);
    if (!out) throw std::runtime_error("gzip: the compressor did not finish");
    return std::move(*out);
}

void compress_for_client(http_response& response, std::string_view accept_encoding)
{
    if (!is_text(response.content_type)) return;
    response.fields.emplace_back("Vary", "Accept-Encoding");
    if (response.body.size() < smallest_compressed || !accepts_gzip(accept_encoding)) return;
    response.body = gzip_compressed(response.body);
    response.fields.emplace_back("Content-Encoding", "gzip");
}

}  // namespace propsim_tools
