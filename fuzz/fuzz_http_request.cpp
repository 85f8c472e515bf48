// Raw request bytes through the server's reading of requests: the reader of
// heads and bodies, the checks of a request's head, and the error message a
// refusal quotes the request in. Invariants: any split of the bytes reads as
// the whole does; nothing read exceeds the limits; a refusal has a status of
// its own and a message JSON can hold; a pipelined request after a complete
// one reads on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http_request.h"
#include "request_checks.h"
#include "require.h"
#include "utf8_text.h"

namespace {

using propsim_tools::http_request_reader;
using step = http_request_reader::step;

constexpr propsim_tools::http_limits limits{1024, 8, 4096};

struct outcome {
    step last = step::more;
    int status = 0;
    std::string method, path, body;
    std::size_t fields = 0, used = 0;
};

// Reads one request from `bytes` in pieces of `piece` bytes; `used` is how
// many bytes it took (all of them, less the rest after a complete request).
outcome read_request(std::string_view bytes, std::size_t piece, std::string* rest)
{
    http_request_reader reader(limits);
    outcome out;
    for (std::size_t at = 0; at < bytes.size() || at == 0; at += piece) {
        out.last = reader.read(bytes.substr(at, piece));
        while (out.last == step::head) {
            const auto& r = reader.request();
            const std::string host(r.field("host").value_or(""));
            (void)propsim_tools::host_problem({"127.0.0.1", 8080}, host);
            if (const auto origin = r.field("origin"))
                (void)propsim_tools::origin_problem(*origin, host);
            (void)propsim_tools::is_json_media_type(r.field("content-type").value_or(""));
            out.last = reader.read({});
        }
        if (out.last != step::more) break;
        if (bytes.empty()) break;
    }
    const auto& r = reader.request();
    out.method = r.method;
    out.path = r.path;
    out.body = r.body;
    out.fields = r.fields.size();
    if (out.last == step::refused) out.status = reader.refusal().status;
    if (out.last == step::complete && rest != nullptr) *rest = reader.rest();
    if (out.last == step::refused) {
        const std::string message =
            propsim_tools::with_invalid_utf8_escaped(reader.refusal().message + " at " + r.path);
        fuzz::require(propsim_tools::is_valid_utf8(message), "an escaped message is UTF-8");
        (void)nlohmann::json{{"error", message}}.dump();  // throws on invalid UTF-8
    }
    return out;
}

bool is_refusal_status(int status)
{
    for (const int s : {400, 411, 413, 417, 431, 501, 505})
        if (status == s) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    for (int request = 0; request < 4; ++request) {
        std::string rest;
        const outcome whole = read_request(bytes, bytes.size() + 1, &rest);
        const outcome split = read_request(bytes, piece, nullptr);
        fuzz::require(whole.last == split.last, "a split reads as the whole");
        fuzz::require(whole.status == split.status, "a split is refused as the whole");
        fuzz::require(
            whole.method == split.method && whole.path == split.path && whole.body == split.body,
            "a split gives the whole's request");
        fuzz::require(whole.body.size() <= limits.body_bytes, "the body within its limit");
        fuzz::require(whole.fields <= limits.header_fields, "the fields within their limit");
        if (whole.last == step::refused)
            fuzz::require(is_refusal_status(whole.status), "a refusal's status is one of its own");
        if (whole.last != step::complete || rest.size() >= bytes.size()) return 0;
        bytes = bytes.substr(bytes.size() - rest.size());
    }
    return 0;
}
