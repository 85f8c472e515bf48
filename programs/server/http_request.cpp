#include "http_request.h"

#include <algorithm>
#include <charconv>

#include "http_text.h"

namespace propsim_tools {
namespace {

constexpr std::size_t chunk_line_limit = 1024;  // a chunk's size and its extensions

bool is_token_char(unsigned char c)
{
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return is_token_char(c); });
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

// Percent-decoding, and '+' as a space where a form's query is decoded;
// nothing for a '%' not followed by two hexadecimal digits.
std::optional<std::string> percent_decoded(std::string_view text, bool plus_is_space)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+' && plus_is_space) {
            out += ' ';
        } else if (text[i] != '%') {
            out += text[i];
        } else {
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        }
    }
    return out;
}

std::optional<query_parameters> decoded_query(std::string_view text)
{
    query_parameters out;
    while (!text.empty()) {
        const std::string_view pair = text.substr(0, text.find('&'));
        text.remove_prefix(std::min(text.size(), pair.size() + 1));
        if (pair.empty()) continue;
        const std::size_t equals = pair.find('=');
        auto name = percent_decoded(pair.substr(0, equals), true);
        auto value = percent_decoded(
            equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1), true);
        if (!name || !value) return std::nullopt;
        out.emplace(std::move(*name), std::move(*value));
    }
    return out;
}

// A request target's bytes: visible ones and any byte past ASCII, no space
// or control character.
bool is_target_text(std::string_view target)
{
    return std::all_of(target.begin(), target.end(),
                       [](unsigned char c) { return c > 0x20 && c != 0x7F; });
}

// A field value may hold any byte but NUL, CR and LF.
bool is_field_value(std::string_view value)
{
    return value.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> http_request::field(std::string_view name) const
{
    for (const auto& [n, v] : fields)
        if (n == name) return std::string_view(v);
    return std::nullopt;
}

http_request_reader::step http_request_reader::refuse(int status, std::string message)
{
    phase_ = phase::failed;
    refusal_ = {status, std::move(message)};
    pending_.clear();
    offset_ = 0;
    return step::refused;
}

http_request_reader::step http_request_reader::read(std::string_view bytes)
{
    if (!bytes.empty()) started_ = true;
    if (phase_ == phase::failed) return step::refused;
    pending_.append(bytes);
    step result = step::more;
    switch (phase_) {
    case phase::head: result = read_head(); break;
    case phase::sized_body: result = read_sized_body(); break;
    case phase::chunk_size:
    case phase::chunk_data:
    case phase::chunk_end:
    case phase::trailer: result = read_chunks(); break;
    case phase::done: result = step::complete; break;
    case phase::failed: result = step::refused; break;
    }
    // What was read is dropped, so that what is held stays within the limits.
    if (result == step::more && offset_ > 0) {
        pending_.erase(0, offset_);
        scanned_ -= std::min(scanned_, offset_);
        offset_ = 0;
    }
    return result;
}

http_request_reader::step http_request_reader::read_head()
{
    // Empty lines before a request line are passed over.
    while (pending_.compare(offset_, 2, "\r\n") == 0) offset_ += 2;
    scanned_ = std::max(scanned_, offset_);
    const std::size_t from = std::max(offset_, scanned_ >= 3 ? scanned_ - 3 : 0);
    const std::size_t end = pending_.find("\r\n\r\n", from);
    // Without its end the head is at least what came, less the three bytes
    // of its end that may have come already.
    const std::size_t head_size =
        end == std::string::npos
            ? pending_.size() - offset_ - std::min<std::size_t>(3, pending_.size() - offset_)
            : end - offset_;
    if (head_size > limits_.head_bytes)
        return refuse(431, "the request's header fields are larger than " +
                               std::to_string(limits_.head_bytes / 1024) + " KiB");
    if (end == std::string::npos) {
        scanned_ = pending_.size();
        return step::more;
    }
    const std::string_view head(pending_.data() + offset_, head_size);
    offset_ = end + 4;

    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at <= head.size();) {
        const std::size_t crlf = std::min(head.find("\r\n", at), head.size());
        lines.push_back(head.substr(at, crlf - at));
        at = crlf + 2;
    }
    if (lines.size() - 1 > limits_.header_fields)
        return refuse(431, "the request has more than " + std::to_string(limits_.header_fields) +
                               " header fields");

    // The request line: METHOD SP target SP HTTP/1.x
    const std::string_view line = lines.front();
    const std::size_t first = line.find(' '), second = line.find(' ', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos ||
        line.find(' ', second + 1) != std::string_view::npos)
        return refuse(400, "the request line is not METHOD TARGET HTTP/1.1");
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (!is_token(method)) return refuse(400, "the request's method is not a name");
    if (target.empty() || target.front() != '/' || !is_target_text(target))
        return refuse(400, "the request's target is not a path starting with '/'");
    const bool http_version = version.size() == 8 && version.starts_with("HTTP/") &&
                              version[5] >= '0' && version[5] <= '9' && version[6] == '.' &&
                              version[7] >= '0' && version[7] <= '9';
    if (!http_version) return refuse(400, "the request line names no HTTP version");
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return refuse(505, "only HTTP/1.1 and HTTP/1.0 are served");
    const bool http_1_0 = version == "HTTP/1.0";

    request_.method = std::string(method);
    const std::size_t question = target.find('?');
    auto path = percent_decoded(target.substr(0, question), false);
    if (!path) return refuse(400, "the request's path holds a '%' not followed by two hex digits");
    request_.path = std::move(*path);
    if (question != std::string_view::npos) {
        auto query = decoded_query(target.substr(question + 1));
        if (!query)
            return refuse(400, "the request's query holds a '%' not followed by two hex digits");
        request_.query = std::move(*query);
    }

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view field = lines[i];
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos || !is_token(field.substr(0, colon)))
            return refuse(400, "a header field is not NAME: VALUE");
        const std::string_view value = trimmed(field.substr(colon + 1));
        if (!is_field_value(value))
            return refuse(400, "a header field's value holds NUL, CR or LF");
        request_.fields.emplace_back(lower_case(field.substr(0, colon)), std::string(value));
    }

    // How the body is framed: chunked, by one length, or not at all.
    std::string encodings, lengths;
    bool has_encoding = false, has_length = false;
    for (const auto& [name, value] : request_.fields) {
        if (name == "transfer-encoding") {
            has_encoding = true;
            encodings += value + ",";
        } else if (name == "content-length") {
            has_length = true;
            lengths += value + ",";
        } else if (name == "connection") {
            for (const std::string_view option : list_elements(value)) {
                const std::string o = lower_case(option);
                if (o == "close") request_.keep_alive = false;
            }
        } else if (name == "expect") {
            if (lower_case(value) != "100-continue")
                return refuse(417, "the only expectation met is 100-continue");
            request_.expects_continue = true;
        }
    }
    // An HTTP/1.0 connection is answered once and closed, its client's
    // "keep-alive" included: such a client reads an answer without
    // "Connection: keep-alive" to its end, the connection's close.
    if (http_1_0) request_.keep_alive = false;
    if (has_encoding) {
        if (has_length)
            return refuse(400, "a request may give Transfer-Encoding or Content-Length, not both");
        const auto elements = list_elements(encodings);
        if (elements.size() != 1 || lower_case(elements.front()) != "chunked" || http_1_0)
            return refuse(501, "the only transfer coding taken is chunked");
        request_.has_body = true;
        phase_ = phase::chunk_size;
        return step::head;
    }
    if (has_length) {
        const auto elements = list_elements(lengths);
        std::uint64_t length = 0;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const std::string_view e = elements[i];
            std::uint64_t value = 0;
            const auto [stop, error] = std::from_chars(e.data(), e.data() + e.size(), value);
            if (error != std::errc{} || stop != e.data() + e.size())
                return refuse(400, "Content-Length is not a number");
            if (i > 0 && value != length)
                return refuse(400, "the request gives different Content-Length values");
            length = value;
        }
        if (elements.empty()) return refuse(400, "Content-Length is not a number");
        if (length > limits_.body_bytes)
            return refuse(413, "the body is larger than " +
                                   std::to_string(limits_.body_bytes / 1024 / 1024) + " MiB");
        request_.has_body = true;
        body_left_ = static_cast<std::size_t>(length);
        request_.body.reserve(body_left_);
        phase_ = phase::sized_body;
        return step::head;
    }
    if (request_.method == "POST" || request_.method == "PUT" || request_.method == "PATCH")
        return refuse(411, "a request with a body gives its Content-Length or sends it chunked");
    phase_ = phase::done;
    return step::head;
}

http_request_reader::step http_request_reader::read_sized_body()
{
    const std::size_t take = std::min(body_left_, pending_.size() - offset_);
    request_.body.append(pending_, offset_, take);
    offset_ += take;
    body_left_ -= take;
    if (body_left_ > 0) return step::more;
    phase_ = phase::done;
    return step::complete;
}

http_request_reader::step http_request_reader::read_chunks()
{
    while (true) {
        const std::string_view unread = std::string_view(pending_).substr(offset_);
        if (phase_ == phase::chunk_data) {
            const std::size_t take = std::min(body_left_, unread.size());
            request_.body.append(unread.substr(0, take));
            offset_ += take;
            body_left_ -= take;
            if (body_left_ > 0) return step::more;
            phase_ = phase::chunk_end;
            continue;
        }
        if (phase_ == phase::chunk_end) {
            if (unread.size() < 2) return step::more;
            if (!unread.starts_with("\r\n")) return refuse(400, "a chunk does not end with CRLF");
            offset_ += 2;
            phase_ = phase::chunk_size;
            continue;
        }
        // A chunk's size line, or a line of the trailer.
        const bool trailer = phase_ == phase::trailer;
        const std::size_t limit =
            trailer ? limits_.head_bytes - std::min(limits_.head_bytes, trailer_bytes_)
                    : chunk_line_limit;
        // A line without its end yet is at least what came, less a CR.
        const std::size_t crlf = unread.find("\r\n");
        const std::size_t line_size = crlf != std::string_view::npos
                                          ? crlf
                                          : unread.size() - (unread.ends_with('\r') ? 1 : 0);
        if (line_size > limit) {
            if (trailer) return refuse(431, "the request's trailer fields are too large");
            return refuse(400, "a chunk's size line is too long");
        }
        if (crlf == std::string_view::npos) return step::more;
        const std::string_view line = unread.substr(0, crlf);
        offset_ += crlf + 2;
        if (trailer) {
            if (line.empty()) {
                phase_ = phase::done;
                return step::complete;
            }
            trailer_bytes_ += line.size() + 2;
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos || !is_token(line.substr(0, colon)) ||
                !is_field_value(line.substr(colon + 1)))
                return refuse(400, "a trailer field is not NAME: VALUE");
            if (++trailer_fields_ > limits_.header_fields)
                return refuse(431, "the request has more than " +
                                       std::to_string(limits_.header_fields) + " trailer fields");
            continue;  // trailer fields are read and not kept
        }
        const std::string_view digits = trimmed(line.substr(0, line.find(';')));
        std::size_t size = 0;
        const auto [stop, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
        if (digits.empty() || stop != digits.data() + digits.size() ||
            (error != std::errc{} && error != std::errc::result_out_of_range))
            return refuse(400, "a chunk's size is not a hexadecimal number");
        if (error == std::errc::result_out_of_range ||
            size > limits_.body_bytes - request_.body.size())
            return refuse(413, "the body is larger than " +
                                   std::to_string(limits_.body_bytes / 1024 / 1024) + " MiB");
        if (size == 0) {
            phase_ = phase::trailer;
            continue;
        }
        body_left_ = size;
        phase_ = phase::chunk_data;
    }
}

}  // namespace propsim_tools
