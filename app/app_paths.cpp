#include "app/app_paths.h"

#include "app/platform_services.h"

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

std::string settings_path() {
    return executable_dir() + "/setting.ini";
}

std::string read_setting(const std::string& section, const std::string& key) {
    return platform().profile_read(settings_path(), section, key);
}

void write_setting(const std::string& section, const std::string& key, const std::string& value) {
    platform().profile_write(settings_path(), section, key, value);
}
