// Where the program keeps its files. Run from a folder that holds the portable marker
// (the build folder has one), everything lives beside the executable, so a copied
// program folder takes its settings with it. Installed (no marker), the shipped files
// come from <prefix>/share/velmora and the user's own from the XDG folders, because an
// installed program cannot write beside itself. Writability decides nothing: as root
// every folder is writable, and the installed files must stay as shipped.
#pragma once

#include <string>

constexpr char PATH_SEPARATOR = '/';

// The file beside the executable that selects the portable layout.
inline constexpr char PORTABLE_MARKER[] = "velmora.portable";

// The folder of a program file path, without a trailing separator ("/opt/v/velmora"
// gives "/opt/v"; "/velmora" gives "").
std::string folder_of(const std::string& program_path);
// The same folder with exactly one trailing separator ("/velmora" gives "/").
std::string folder_of_with_sep(const std::string& program_path);

// Both ask the platform for the running program's path at each call.
std::string executable_dir();
std::string executable_dir_sep();

// The portable marker is beside the executable.
bool portable_layout();
// The folder holding languages/, help.html and the default setting.ini: the program's
// own folder (portable) or the shared data folder under the installation's prefix,
// found from the executable's place, so an installation works under any prefix.
std::string data_dir();
// The folder of setting.ini: the program's own folder (portable) or
// $XDG_CONFIG_HOME/velmora (~/.config/velmora when unset or not absolute). Empty when
// neither the variable nor HOME names an absolute folder: nothing is kept then.
std::string config_dir();
// The folder for files the program can make again: the program's own folder (portable)
// or $XDG_CACHE_HOME/velmora (~/.cache/velmora); empty as config_dir is.
std::string cache_dir();

// config_dir() + "/setting.ini"; empty when config_dir() is.
std::string settings_path();
// Installed: makes setting.ini from the shipped default when the user has none yet,
// creating its folder. A setting.ini that exists is the user's and is never replaced.
// Portable: does nothing (the build places setting.ini beside the program). False
// when a needed copy could not be made.
bool prepare_settings_file();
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
