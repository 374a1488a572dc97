#include "jobs/output_naming.h"

#include <filesystem>
#include <system_error>

#include "engine/output_file.h"

namespace {

// Start of the file name part of path (just past its last "/").
size_t file_name_start(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Position of the last "." inside the file name part, npos when the name has none. A dot in a
// folder name ("/out.d/clip") is not an extension.
size_t extension_dot(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < file_name_start(path)) return std::string::npos;
    return dot;
}

// Whether anything (file, folder, even a dangling link) holds this name. A name whose status
// cannot be read counts as free: writing there fails visibly later, and the search must end.
bool name_taken(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::symlink_status(std::filesystem::path(path), error);
    if (error) return false;
    return std::filesystem::exists(status);
}

}  // namespace

std::string file_name_of(const std::string& path) {
    return path.substr(file_name_start(path));
}

std::string file_extension(const std::string& path) {
    const size_t dot = extension_dot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

bool has_file_extension(const std::string& path) {
    return extension_dot(path) != std::string::npos;
}

std::string source_base_name(const std::string& source_path) {
    const std::string name = file_name_of(source_path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

std::string clean_output_name(const std::string& name) {
    // Every removed character is ASCII, and no byte of a multi-byte UTF-8 sequence is, so
    // byte-wise removal never splits a character.
    std::string cleaned;
    cleaned.reserve(name.size());
    for (char c : name) {
        switch (c) {
            case '/':
            case '\\':
            case ':':
            case '*':
            case '?':
            case '<':
            case '>':
            case '|':
            case '@':
                break;
            default:
                cleaned += c;
        }
    }
    return cleaned;
}

std::string compose_output_path(const std::string& folder, const std::string& name,
                                const std::string& extension) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    return path + name + extension;
}

std::string unique_output_path(const std::string& path) {
    if (!name_taken(path)) return path;
    // The engine gives the same numbered names when a name is taken while a job runs.
    for (uint64_t n = 0;; ++n) {
        std::string candidate = numbered_output_path(path, n);
        if (!name_taken(candidate)) return candidate;
    }
}
