#include "json_path.h"

#include <algorithm>

#include "closest_name.h"
#include "json_values.h"

namespace propsim_tools {
namespace {

[[noreturn]] void refuse_path(const std::string& message) { throw path_refusal(message); }

bool is_index(const std::string& key)
{
    return !key.empty() && key.size() < 4 &&
           std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why a path's key is not there: `where` is the part of the path followed
// so far, `names` the keys it has.
[[noreturn]] void refuse_missing_key(const std::string& path, const std::string& where,
                                     const std::string& key, const std::vector<std::string>& names)
{
    const std::vector<std::string_view> views(names.begin(), names.end());
    const auto near = close_name(key, views);
    refuse_path("'" + path + "': " + where + " has no '" + key + "'" +
                (near ? "; did you mean '" + std::string(*near) + "'?" : ""));
}

// Why a path cannot go on past a value that is neither object nor list.
template <class Json>
[[noreturn]] void refuse_past_value(const std::string& path, const std::string& where,
                                    const Json& node, const std::string& key)
{
    refuse_path("'" + path + "': " + where + " is " + describe_value(node) + ", which has no '" +
                key + "'");
}

}  // namespace

std::vector<std::string> path_keys(const std::string& path)
{
    std::vector<std::string> keys;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        keys.push_back(path.substr(start, dot == std::string::npos ? dot : dot - start));
        if (keys.back().empty())
            refuse_path(
                "'" + path +
                "' is not a path: name a number by its keys joined by dots, such as loan.rate "
                "or gross_income.start");
        if (dot == std::string::npos) return keys;
        start = dot + 1;
    }
}

template <class Json>
Json& number_at(Json& document, const std::vector<std::string>& keys, const std::string& path)
{
    Json* node = &document;
    std::string reached;  // the keys followed so far
    for (const std::string& key : keys) {
        const std::string where = reached.empty() ? "the file" : "'" + reached + "'";
        if (node->is_object()) {
            const auto it = node->find(key);
            if (it == node->end()) {
                std::vector<std::string> names;
                for (const auto& [name, ignored] : node->items()) names.push_back(name);
                refuse_missing_key(path, where, key, names);
            }
            node = &*it;
        } else if (node->is_array() && is_index(key) && std::stoul(key) < node->size()) {
            node = &(*node)[std::stoul(key)];
        } else {
            refuse_past_value(path, where, *node, key);
        }
        if (!reached.empty()) reached += '.';
        reached += key;
    }
    if (node->is_number()) return *node;
    std::string example;
    if (node->is_object()) {
        for (const auto& [name, value] : node->items()) {
            if (!value.is_number()) continue;
            example = path;
            example += '.';
            example += name;
            break;
        }
    }
    refuse_path("'" + path + "' is " + describe_value(*node) + ", not a number" +
                (example.empty() ? "" : ": name a number in it, such as " + example));
}

template nlohmann::json& number_at(nlohmann::json&, const std::vector<std::string>&,
                                   const std::string&);
template const nlohmann::json& number_at(const nlohmann::json&, const std::vector<std::string>&,
                                         const std::string&);

}  // namespace propsim_tools
