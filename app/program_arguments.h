// The desktop program's command line: files to add on start (what "Open with" hands
// over), and the questions answered without a window.
#pragma once

#include <string>
#include <vector>

// For tests of the installed program: add the files, print what was loaded, close.
inline constexpr char PRINT_ROWS_AND_QUIT[] = "--print-rows-and-quit";

struct ProgramArguments {
    bool show_version = false;
    bool show_help = false;
    bool print_rows_and_quit = false;
    // Absolute paths in the order given.
    std::vector<std::string> files;
    // The first option the program does not know; empty when there is none.
    std::string unknown_option;
};

// `arguments` without the program name. A relative file counts from `current_folder`.
// Everything after "--" is a file, so a file whose name begins with "-" can be given.
ProgramArguments read_program_arguments(const std::vector<std::string>& arguments,
                                        const std::string& current_folder);

// "velmora 0.1"
std::string version_text();
// The usage lines --help prints.
std::string usage_text();
