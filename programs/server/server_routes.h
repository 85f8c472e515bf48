// What `propsim serve` answers to, listed once: the API's POST endpoints and
// the pages and documents it serves by GET, and the checks a request's head
// passes before its body is read.
#pragma once

#include <optional>

#include "http_request.h"
#include "http_response.h"
#include "request_checks.h"
#include "simulation_gate.h"

namespace propsim_tools {

// The refusal of a request from its head alone (another site's page, a name
// this server does not answer to, a wrong method, a body that is not JSON),
// closing the connection so that an unread body is never taken for the next
// request; nothing when the body may be read.
std::optional<http_response> refusal_of_head(const listen_address& address,
                                             const http_request& request);

// The answer to a complete request that passed refusal_of_head. Any failure
// of an endpoint becomes a 500 with a JSON error, never an exception.
http_response response_to(const http_request& request, simulation_gate& gate);

}  // namespace propsim_tools
