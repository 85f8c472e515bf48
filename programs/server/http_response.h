// A response of the server as a plain record, and its bytes on the wire:
// the status line and fields this server sends with every response.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web_api.h"

namespace propsim_tools {

// What the page, its script and its styles may load and run: nothing but
// this server's own.
inline constexpr std::string_view page_content_security_policy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'";

struct http_response {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> fields;  // Allow, Retry-After, ...
    bool close = false;                                       // the connection closes after it
    bool head_only = false;  // the answer to HEAD: the fields of the body, without it
    std::string_view content_security_policy = page_content_security_policy;
};

// An API reply as a response: a JSON document, or a file to save (an
// attachment under its name, shown under its own policy); a busy server's
// 503 says when to try again.
http_response json_response(const api_reply& reply);

// {"error": message} with the status.
http_response error_response(int status, std::string_view message);

// The status line and the fields, up to and including the empty line that
// ends them.
std::string response_head(const http_response& response);

}  // namespace propsim_tools
