#include "server_routes.h"

#include <exception>
#include <span>

#include "embedded_files.h"
#include "http_text.h"

namespace propsim_tools {
namespace {

struct post_route {
    std::string_view path;
    api_reply (*reply)(std::string_view body, const query_parameters& query, simulation_gate& gate);
};

constexpr post_route post_routes[] = {
    {"/api/run", run_reply},
    {"/api/expand", [](std::string_view body, const query_parameters& query,
                       simulation_gate&) { return expand_reply(body, query); }},
    {"/api/proforma", proforma_reply},
    {"/api/sensitivity", sensitivity_reply},
    {"/api/solve", solve_reply},
    {"/api/report", report_reply},
    {"/api/run.xlsx", run_workbook_reply},
    {"/api/proforma.xlsx", proforma_workbook_reply},
    {"/api/sensitivity.xlsx", sensitivity_workbook_reply},
};

const post_route* find_post_route(std::string_view path)
{
    for (const post_route& route : post_routes)
        if (route.path == path) return &route;
    return nullptr;
}

constexpr std::string_view examples_path = "/api/examples";

std::string_view content_type_of(std::string_view name)
{
    if (name.ends_with(".html")) return "text/html; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".svg")) return "image/svg+xml";
    if (name.ends_with(".png")) return "image/png";
    return "application/octet-stream";
}

const embedded_file* find_page_file(std::string_view path)
{
    if (!path.starts_with('/')) return nullptr;
    const std::string_view name = path == "/" ? "index.html" : path.substr(1);
    for (const embedded_file& f : page_files())
        if (f.name == name) return &f;
    return nullptr;
}

// The answer to GET (and HEAD) at the path; nothing when nothing is there.
std::optional<http_response> get_response(std::string_view path)
{
    if (path == "/api/fields") return json_response(fields_reply());
    if (path == "/api/model") return json_response(model_reply());
    if (path == "/api/init") return json_response(init_reply());
    if (path == examples_path) return json_response(examples_reply());
    if (path.starts_with(examples_path) && path[examples_path.size()] == '/') {
        const std::string_view name = path.substr(examples_path.size() + 1);
        if (!name.empty() && name.find('/') == std::string_view::npos)
            return json_response(example_reply(name));
    }
    if (const embedded_file* f = find_page_file(path))
        return http_response{
            200, std::string(content_type_of(f->name)), std::string(f->bytes), {}, false, false};
    return std::nullopt;
}

bool is_get_method(std::string_view method) { return method == "GET" || method == "HEAD"; }

http_response refusal(int status, std::string_view message)
{
    http_response out = error_response(status, message);
    out.close = true;
    return out;
}

http_response answer_to(const http_request& request, simulation_gate& gate)
{
    if (const post_route* route = find_post_route(request.path))
        return json_response(route->reply(request.body, request.query, gate));
    if (auto found = get_response(request.path)) return std::move(*found);
    return error_response(404, "nothing at " + request.path);
}

}  // namespace

std::optional<http_response> refusal_of_head(const listen_address& address,
                                             const http_request& request)
{
    const std::string_view host = request.field("host").value_or("");
    if (const auto problem = host_problem(address, host)) return refusal(403, *problem);
    if (const auto origin = request.field("origin")) {
        if (const auto problem = origin_problem(*origin, host)) return refusal(403, *problem);
    }
    const bool posts_here = find_post_route(request.path) != nullptr;
    if (request.method == "POST") {
        if (!posts_here) return refusal(404, "nothing to POST to at " + request.path);
        if (!is_json_media_type(request.field("content-type").value_or("")))
            return refusal(415, "the body must be JSON (Content-Type: application/json)");
        const std::string encoding = lower_case(request.field("content-encoding").value_or(""));
        if (!encoding.empty() && encoding != "identity")
            return refusal(415, "the body must not be compressed (Content-Encoding: " +
                                    std::string(*request.field("content-encoding")) + ")");
        return std::nullopt;
    }
    if (posts_here) {
        http_response out = refusal(405, request.path + " takes a scenario by POST");
        out.fields.emplace_back("Allow", "POST");
        return out;
    }
    if (is_get_method(request.method)) return std::nullopt;
    auto found = get_response(request.path);
    if (!found) return refusal(404, "nothing at " + request.path);
    if (found->status == 404) {
        found->close = true;
        return found;
    }
    http_response out = refusal(405, request.path + " is read by GET");
    out.fields.emplace_back("Allow", "GET, HEAD");
    return out;
}

http_response response_to(const http_request& request, simulation_gate& gate)
{
    http_response out;
    try {
        out = answer_to(request, gate);
    } catch (const std::exception& e) {
        out = error_response(500, std::string("the server failed: ") + e.what());
    } catch (...) {
        out = error_response(500, "the server failed");
    }
    out.head_only = request.method == "HEAD";
    out.close = !request.keep_alive;
    return out;
}

}  // namespace propsim_tools
