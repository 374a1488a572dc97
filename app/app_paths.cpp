#include "app/app_paths.h"

#include <filesystem>
#include <system_error>

#include "app/platform_services.h"

// Where the shared data folder lies seen from the folder of the installed executable;
// set by the build from its install directories.
#ifndef VELMORA_DATA_FROM_BIN
#define VELMORA_DATA_FROM_BIN "../share/velmora"
#endif

namespace fs = std::filesystem;

namespace {

bool is_absolute(const std::string& path) {
    return !path.empty() && path.front() == PATH_SEPARATOR;
}

// The XDG base folder named by `variable`, or HOME + `fallback` when the variable is
// unset, empty or relative (relative values are to be ignored); then our own folder in it.
std::string xdg_folder(const char* variable, const char* fallback) {
    std::string base = platform().environment(variable);
    if (!is_absolute(base)) {
        const std::string home = platform().environment("HOME");
        if (!is_absolute(home)) {
            return {};
        }
        base = home + fallback;
    }
    while (base.size() > 1 && base.back() == PATH_SEPARATOR) {
        base.pop_back();
    }
    return base + "/velmora";
}

}  // namespace

std::string folder_of(const std::string& program_path) {
    const auto cut = program_path.rfind(PATH_SEPARATOR);
    return cut == std::string::npos ? std::string() : program_path.substr(0, cut);
}

std::string folder_of_with_sep(const std::string& program_path) {
    const auto cut = program_path.rfind(PATH_SEPARATOR);
    std::string folder = cut == std::string::npos ? std::string() : program_path.substr(0, cut + 1);
    if (folder.empty() || folder.back() != PATH_SEPARATOR) {
        folder += PATH_SEPARATOR;
    }
    return folder;
}

std::string executable_dir() {
    return folder_of(platform().program_file_path());
}

std::string executable_dir_sep() {
    return folder_of_with_sep(platform().program_file_path());
}

bool portable_layout() {
    return platform().file_exists(executable_dir() + "/" + PORTABLE_MARKER);
}

std::string data_dir() {
    if (portable_layout()) {
        return executable_dir();
    }
    // "/usr/bin/../share/velmora" reads as "/usr/share/velmora" in texts the user sees.
    // Paths are bytes here (POSIX): fs::path keeps them as they are, whatever the locale.
    std::string folder =
        fs::path(executable_dir() + "/" + VELMORA_DATA_FROM_BIN).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == PATH_SEPARATOR) {
        folder.pop_back();
    }
    return folder;
}

std::string config_dir() {
    return portable_layout() ? executable_dir() : xdg_folder("XDG_CONFIG_HOME", "/.config");
}

std::string cache_dir() {
    return portable_layout() ? executable_dir() : xdg_folder("XDG_CACHE_HOME", "/.cache");
}

std::string settings_path() {
    const std::string folder = config_dir();
    return folder.empty() ? std::string() : folder + "/setting.ini";
}

bool prepare_settings_file() {
    if (portable_layout()) {
        return true;
    }
    const std::string target = settings_path();
    if (target.empty()) {
        return false;
    }
    std::error_code ec;
    const fs::path target_path = fs::path(target);
    if (fs::exists(fs::symlink_status(target_path, ec))) {
        return true;
    }
    fs::create_directories(target_path.parent_path(), ec);
    if (ec) {
        return false;
    }
    // copy_file without options refuses an existing target: a setting.ini made by a
    // second instance meanwhile stays as that instance wrote it.
    fs::copy_file(fs::path(data_dir() + "/setting.ini"), target_path, ec);
    return !ec || fs::exists(fs::symlink_status(target_path, ec));
}

std::string read_setting(const std::string& section, const std::string& key) {
    const std::string file = settings_path();
    return file.empty() ? std::string() : platform().profile_read(file, section, key);
}

void write_setting(const std::string& section, const std::string& key, const std::string& value) {
    const std::string file = settings_path();
    if (!file.empty()) {
        platform().profile_write(file, section, key, value);
    }
}
