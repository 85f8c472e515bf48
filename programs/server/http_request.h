// An HTTP/1.1 request read from a connection's bytes as they come: the head
// first, so that a server can refuse a request before its body, then the body
// (by Content-Length, or chunked with its trailer). Every part is bounded:
// the head's size and its number of fields, the body's size. A pure reader of
// bytes, with no socket, clock or allocation beyond those bounds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web_api.h"

namespace propsim_tools {

struct http_limits {
    std::size_t head_bytes = 32 * 1024;  // request line and header fields, trailer fields
    std::size_t header_fields = 100;     // the head's and the trailer's, each
    std::size_t body_bytes = 1024 * 1024;
};

struct http_request {
    std::string method;  // "GET", "POST", ... as sent (methods are case-sensitive)
    std::string path;    // percent-decoded, without the query; any bytes
    query_parameters query;
    std::vector<std::pair<std::string, std::string>> fields;  // names in lower case
    bool has_body = false;                                    // a length or chunking was given
    bool keep_alive = true;
    bool expects_continue = false;  // "Expect: 100-continue"
    std::string body;

    // The value of the first field of that name (lower case), or nothing.
    std::optional<std::string_view> field(std::string_view name) const;
};

// Why a request cannot be read: a status and the message of the reply. The
// connection closes after it, as what follows cannot be told apart from the
// rest of the refused request.
struct http_refusal {
    int status = 400;
    std::string message;
};

class http_request_reader {
public:
    enum class step {
        more,      // every byte given was taken; the request is not complete
        head,      // the head is complete (request() holds it); call read() again for the body
        complete,  // the request is complete; rest() holds the bytes after it
        refused,   // refusal() says why
    };

    explicit http_request_reader(http_limits limits = {}) : limits_(limits) {}

    // Takes `bytes` (the next ones from the connection, possibly none) and
    // reads as far as they allow. After `head`, read({}) goes on with the
    // bytes already taken.
    step read(std::string_view bytes);

    const http_request& request() const { return request_; }
    http_request& request() { return request_; }
    const http_refusal& refusal() const { return refusal_; }

    // Bytes taken past the end of the complete request (the next request of
    // a client that sends before its answer came).
    std::string rest() const { return pending_.substr(offset_); }

    // Whether any byte of the request has come (a connection with none is idle).
    bool started() const { return started_; }

private:
    enum class phase { head, sized_body, chunk_size, chunk_data, chunk_end, trailer, done, failed };

    step refuse(int status, std::string message);
    step read_head();
    step read_sized_body();
    step read_chunks();
    std::optional<std::string_view> next_line(std::size_t limit);

    http_limits limits_;
    http_request request_;
    http_refusal refusal_;
    phase phase_ = phase::head;
    std::string pending_;      // bytes taken and not yet read
    std::size_t offset_ = 0;   // the first unread byte of pending_
    std::size_t scanned_ = 0;  // bytes of the head searched for its end already
    std::size_t body_left_ = 0;
    std::size_t trailer_bytes_ = 0, trailer_fields_ = 0;
    bool started_ = false;
};

}  // namespace propsim_tools
