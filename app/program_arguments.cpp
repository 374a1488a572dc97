/*
 * Turns the command-line arguments into option flags and a list of files, and builds the version
 * and usage texts printed for those options.
 */
#include "app/program_arguments.h"

#include "app/app_paths.h"
#include "app/program_version.h"

ProgramArguments read_program_arguments(const std::vector<std::string>& arguments,
                                        const std::string& current_folder) {
    ProgramArguments read;
    bool options_end = false;
    for (const std::string& argument : arguments) {
        // An argument counts as an option only before "--" and only when it is longer than one
        // character, so a lone "-" falls through and is taken as a file name.
        if (!options_end && argument.size() > 1 && argument.front() == '-') {
            if (argument == "--") {
                options_end = true;
            } else if (argument == "--version") {
                read.show_version = true;
            } else if (argument == "--help" || argument == "-h") {
                read.show_help = true;
            } else if (argument == PRINT_ROWS_AND_QUIT) {
                read.print_rows_and_quit = true;
            } else if (read.unknown_option.empty()) {
                read.unknown_option = argument;
            }
            continue;
        }
        // Only an empty argument reaches this check, since a non-empty one starting with '-' was
        // handled above as an option until "--" is seen.
        if (argument.empty()) {
            continue;
        }
        // An argument that starts with the separator is kept as it is, and so is a relative one
        // when no current folder is known.
        if (argument.front() == PATH_SEPARATOR || current_folder.empty()) {
            read.files.push_back(argument);
        } else {
            std::string folder = current_folder;
            // current_folder is non-empty here, so back() has a character to read. A trailing
            // separator is not doubled: the folder plus "clip.mp4" gives the folder, one
            // separator, then "clip.mp4".
            if (folder.back() != PATH_SEPARATOR) {
                folder += PATH_SEPARATOR;
            }
            read.files.push_back(folder + argument);
        }
    }
    return read;
}

std::string version_text() {
    return std::string("velmora ") + program_version();
}

std::string usage_text() {
    return "usage: velmora [FILE...]\n"
           "  One file opens in cut mode; several become the rows of merge mode.\n"
           "  --version  print the version and exit\n"
           "  --help     print this text and exit\n";
}
