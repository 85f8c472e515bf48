#include "http_response.h"

namespace propsim_tools {
namespace {

// Every response beside its content security policy: nothing may frame it,
// and nothing is cached or sniffed.
constexpr std::string_view security_fields =
    "X-Content-Type-Options: nosniff\r\n"
    "X-Frame-Options: DENY\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Cross-Origin-Opener-Policy: same-origin\r\n"
    "Cross-Origin-Resource-Policy: same-origin\r\n"
    "Cache-Control: no-store\r\n";

std::string_view reason_phrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

}  // namespace

http_response json_response(const api_reply& reply)
{
    http_response out{reply.status, "application/json", reply.body, {}, false, false};
    if (reply.status == 503) out.fields.emplace_back("Retry-After", "1");
    if (reply.status == 200 && reply.saved_as) {
        const download& d = *reply.saved_as;
        out.content_type = d.content_type;
        out.fields.emplace_back("Content-Disposition", "attachment; filename=\"" + d.name + "\"");
        if (!d.content_security_policy.empty())
            out.content_security_policy = d.content_security_policy;
    }
    return out;
}

http_response error_response(int status, std::string_view message)
{
    return json_response(error_reply(status, message));
}

std::string response_head(const http_response& response)
{
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " ";
    head += reason_phrase(response.status);
    head += "\r\n";
    head += "Content-Security-Policy: ";
    head += response.content_security_policy;
    head += "\r\n";
    head += security_fields;
    head += "Content-Type: " + response.content_type + "\r\n";
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.fields) {
        head += name;
        head += ": ";
        head += value;
        head += "\r\n";
    }
    if (response.close) head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}

}  // namespace propsim_tools
