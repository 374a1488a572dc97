#include "cli/cli_paths.h"

#include <sys/stat.h>

namespace {

// What a name holds when it is not a regular file, in words; empty when nothing fits.
std::string kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe, ";
    if (S_ISDIR(mode)) return "a folder, ";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, ";
    if (S_ISSOCK(mode)) return "a socket, ";
    return {};
}

}  // namespace

std::string source_refusal(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return path + " is " + kind_of(st.st_mode) + "not a regular file";
}
