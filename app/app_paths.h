// The program keeps setting.ini and languages/ in its own folder, so a copied program
// folder takes its settings with it.
#pragma once

#include <string>

constexpr char PATH_SEPARATOR = '/';

// The folder of a program file path, without a trailing separator ("/opt/v/velmora"
// gives "/opt/v"; "/velmora" gives "").
std::string folder_of(const std::string& program_path);
// The same folder with exactly one trailing separator ("/velmora" gives "/").
std::string folder_of_with_sep(const std::string& program_path);

// Both ask the platform for the running program's path at each call.
std::string executable_dir();
std::string executable_dir_sep();

// executable_dir() + "/setting.ini"
std::string settings_path();
// Reads setting.ini now: no copy of it is kept.
std::string read_setting(const std::string& section, const std::string& key);
void write_setting(const std::string& section, const std::string& key, const std::string& value);

// The entries of setting.ini the program reads and writes.
struct SettingKey {
    const char* section;
    const char* key;
};
// The language file's name inside languages/.
inline constexpr SettingKey SETTING_LANGUAGE_FILE{"LANGUAGE", "file"};
// The output folder both settings dialogs open with; the last one picked.
inline constexpr SettingKey SETTING_OUTPUT_FOLDER{"PATH", "name"};

inline std::string read_setting(SettingKey entry) {
    return read_setting(entry.section, entry.key);
}
inline void write_setting(SettingKey entry, const std::string& value) {
    write_setting(entry.section, entry.key, value);
}
