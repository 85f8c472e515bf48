// What both programs do around their command line: messages that start with
// the program's name, the closest known option for an unknown one, and the
// exit statuses of a failure anywhere (out of memory included).
#pragma once

#include <csignal>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>

#include "closest_name.h"
#include "decimal_number.h"
#include "exit_status.h"
#include "output_rule.h"
#include "terminal_text.h"

namespace propsim_tools {

// Every failure of parsing as one line that starts with the program's name.
// Set before the subcommands are added, which take it over.
inline void use_program_messages(CLI::App& app)
{
    app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
        const CLI::App* top = failed;
        while (top->get_parent() != nullptr) top = top->get_parent();
        return top->get_name() + ": " + terminal_text(e.what()) + " (see " + top->get_name() +
               " --help)\n";
    });
}

// An option taking a whole number from `lowest` to `highest` in decimal
// digits, handed to `take`; anything else is refused as the server's query
// parameters are ("--seed: expected a whole number ...").
inline CLI::Option* add_whole_number_option(CLI::App* app, const std::string& name,
                                            std::int64_t lowest, std::int64_t highest,
                                            const std::function<void(std::int64_t)>& take,
                                            const std::string& help)
{
    const auto read = [name, lowest, highest, take](const std::string& text) {
        auto parsed = decimal_whole_number(text, lowest, highest);
        if (const auto* problem = std::get_if<std::string>(&parsed))
            throw CLI::ValidationError(name, *problem);
        take(std::get<std::int64_t>(parsed));
    };
    return app->add_option_function<std::string>(name, read, help)->type_name("INT");
}

// An option taking a finite number in decimal notation, handed to `take`.
inline CLI::Option* add_number_option(CLI::App* app, const std::string& name,
                                      const std::function<void(double)>& take,
                                      const std::string& help)
{
    const auto read = [name, take](const std::string& text) {
        auto parsed = decimal_number(text);
        if (const auto* problem = std::get_if<std::string>(&parsed))
            throw CLI::ValidationError(name, *problem);
        take(std::get<double>(parsed));
    };
    return app->add_option_function<std::string>(name, read, help)->type_name("NUMBER");
}

namespace command_line_detail {

// The long names of the options of `app`, with their dashes.
inline std::vector<std::string> option_names(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::Option* o : app.get_options())
        for (const std::string& name : o->get_lnames()) names.push_back("--" + name);
    return names;
}

// "--sed 5" was not expected: the option nearest to it, when one is near.
inline std::optional<std::string> suggestion_for(const CLI::App& app,
                                                 const std::vector<std::string>& extras)
{
    const std::vector<std::string> names = option_names(app);
    const std::vector<std::string_view> views(names.begin(), names.end());
    // A mistyped command: the first word, when the program has commands.
    if (!extras.empty() && !extras.front().starts_with('-') && app.get_parent() == nullptr) {
        std::vector<std::string> commands;
        for (const CLI::App* sub : app.get_subcommands({})) commands.push_back(sub->get_name());
        const std::vector<std::string_view> command_views(commands.begin(), commands.end());
        if (!commands.empty()) {
            const auto near = close_name(extras.front(), command_views);
            return "unknown command " + extras.front() +
                   (near ? "; did you mean " + std::string(*near) + "?" : "");
        }
    }
    for (const std::string& extra : extras) {
        if (extra.size() < 3 || extra.compare(0, 2, "--") != 0) continue;
        const std::string given = extra.substr(0, extra.find('='));
        if (const auto near = close_name(given, views))
            return "unknown option " + given + "; did you mean " + std::string(*near) + "?";
        return "unknown option " + given;
    }
    return std::nullopt;
}

}  // namespace command_line_detail

// The exit status after CLI11 has handled `e`: 0 after --help or --version
// once what they print is written, else bad input.
inline int parse_exit_status(CLI::App& app, const CLI::ParseError& e)
{
    if (app.exit(e) != 0) return exit_bad_input;
    if (const auto problem = report_problem(std::cout, "standard output")) {
        std::cerr << app.get_name() << ": " << *problem << "\n";
        return exit_failed;
    }
    return exit_ok;
}

// Parses the command line: nothing when the program goes on, else the exit
// status (0 after --help or --version, which print what they show).
inline std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv)
{
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::ExtrasError& e) {
        // The subcommand whose options were mistyped, or the program's own.
        const CLI::App* where = &app;
        for (const CLI::App* sub : app.get_subcommands()) where = sub;
        if (const auto message = command_line_detail::suggestion_for(*where, where->remaining())) {
            std::cerr << app.get_name() << ": " << terminal_text(*message) << " (see "
                      << app.get_name() << " --help)\n";
            return exit_bad_input;
        }
        return parse_exit_status(app, e);
    } catch (const CLI::ParseError& e) {
        // No command found, but words given: say which command was meant.
        if (app.get_subcommands().empty() && !app.get_subcommands({}).empty() &&
            !app.remaining().empty())
            if (const auto message = command_line_detail::suggestion_for(app, app.remaining())) {
                std::cerr << app.get_name() << ": " << terminal_text(*message) << " (see "
                          << app.get_name() << " --help)\n";
                return exit_bad_input;
            }
        return parse_exit_status(app, e);
    }
}

// Runs the program's work with the failures that can happen anywhere turned
// into a message and an exit status. A reader that goes away (a closed
// pipe) is a failed write, reported as such, not a silent end.
template <class Work>
int run_program(std::string_view program, Work&& work)
{
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return work();
    } catch (const std::bad_alloc&) {
        std::cerr << program << ": out of memory\n";
        return exit_out_of_memory;
    } catch (const std::exception& e) {
        std::cerr << program << ": " << terminal_text(e.what()) << "\n";
        return exit_failed;
    }
}

}  // namespace propsim_tools
