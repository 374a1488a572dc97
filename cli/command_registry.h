// Subcommands register themselves here so each lives in its own cmd_*.cpp file.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <vector>

struct CliContext {
    bool verbose = false;
    int exit_code = 0;
};

// add() is called once at start-up with the application; it creates the subcommand
// and sets its callback, which stores the exit status in the context.
using CommandAdder = std::function<void(CLI::App&, CliContext&)>;

std::vector<CommandAdder>& command_adders();

struct CommandRegistrar {
    explicit CommandRegistrar(CommandAdder add) { command_adders().push_back(std::move(add)); }
};

// Exit statuses shared by the subcommands: a command line that cannot be read is refused
// like any other input the program will not take.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_REFUSED = 2;
constexpr int EXIT_USAGE = EXIT_REFUSED;
constexpr int EXIT_INTERRUPTED = 130;
