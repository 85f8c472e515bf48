// What a local server checks in a request's headers before it reads the
// body: that the request was addressed to this server by a name it answers
// to, that a browser sent it from the server's own page, and that the body
// is JSON of a size it accepts. Pure functions of the header values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace propsim_tools {

inline constexpr std::size_t request_body_limit = 1024 * 1024;

// The address the server listens on, as given, and its port.
struct listen_address {
    std::string host;  // "127.0.0.1", "::1", "localhost", "0.0.0.0", a name, ...
    int port = 0;
};

bool is_loopback_host(std::string_view host);
bool is_wildcard_host(std::string_view host);

// "http://127.0.0.1:8080/", with an IPv6 address in brackets.
std::string server_url(const listen_address& address);

// Why a Host header is not one this server answers to, or nothing. Accepted:
// the host listened on, "localhost" and the loopback addresses when that is
// one of them, any address literal when listening on every interface; always
// with the port listened on. A name other than these is refused, so that a
// page whose domain name has been pointed at this machine cannot read it.
std::optional<std::string> host_problem(const listen_address& address,
                                        std::string_view host_header);

// Why an Origin header shows another site's page, or nothing. A browser sends
// one with every cross-origin request and with every POST; it must name this
// server as the Host header does. Programs that send none are not pages.
std::optional<std::string> origin_problem(std::string_view origin, std::string_view host_header);

// application/json, with parameters (a charset) allowed.
bool is_json_media_type(std::string_view content_type);

}  // namespace propsim_tools
