#include "request_checks.h"

#include <algorithm>
#include <cctype>

#include <arpa/inet.h>

#include "http_text.h"

namespace propsim_tools {
namespace {

bool is_address_literal(const std::string& host)
{
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// The host of a Host header without brackets, and its port (0 when absent).
struct host_and_port {
    std::string host;
    std::string port;
};

std::optional<host_and_port> split_host_header(std::string_view header)
{
    header = trimmed(header);
    if (header.empty()) return std::nullopt;
    host_and_port out;
    std::string_view rest;
    if (header.front() == '[') {
        const std::size_t close = header.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        out.host = std::string(header.substr(1, close - 1));
        rest = header.substr(close + 1);
    } else {
        const std::size_t colon = header.rfind(':');
        out.host = std::string(header.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : header.substr(colon);
    }
    if (!rest.empty()) {
        if (rest.front() != ':' || rest.size() == 1) return std::nullopt;
        out.port = std::string(rest.substr(1));
        if (!std::all_of(out.port.begin(), out.port.end(),
                         [](unsigned char c) { return std::isdigit(c) != 0; }))
            return std::nullopt;
    }
    out.host = lower_case(out.host);
    return out;
}

}  // namespace

bool is_loopback_host(std::string_view host)
{
    const std::string h = lower_case(host);
    if (h == "localhost" || h == "::1") return true;
    in_addr v4{};
    return inet_pton(AF_INET, h.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

bool is_wildcard_host(std::string_view host) { return host == "0.0.0.0" || host == "::"; }

std::string server_url(const listen_address& address)
{
    const bool v6 = address.host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address.host + "]" : address.host) + ":" +
           std::to_string(address.port) + "/";
}

std::optional<std::string> host_problem(const listen_address& address, std::string_view host_header)
{
    const auto parsed = split_host_header(host_header);
    if (!parsed) return "the request names no host this server answers to";
    const std::string port = std::to_string(address.port);
    if (parsed->port != port && !(parsed->port.empty() && address.port == 80))
        return "the request is addressed to port " +
               (parsed->port.empty() ? std::string("80") : parsed->port) + ", not " + port;
    const bool accepted = parsed->host == lower_case(address.host) ||
                          (is_loopback_host(address.host) && is_loopback_host(parsed->host)) ||
                          (is_wildcard_host(address.host) &&
                           (is_address_literal(parsed->host) || parsed->host == "localhost"));
    if (!accepted) return "this server does not answer to the name '" + parsed->host + "'";
    return std::nullopt;
}

std::optional<std::string> origin_problem(std::string_view origin, std::string_view host_header)
{
    if (lower_case(trimmed(origin)) == "http://" + lower_case(trimmed(host_header)))
        return std::nullopt;
    return "requests from another site's page are refused (Origin " + std::string(origin) + ")";
}

bool is_json_media_type(std::string_view content_type)
{
    const std::string_view type = trimmed(content_type.substr(0, content_type.find(';')));
    return lower_case(type) == "application/json";
}

}  // namespace propsim_tools
