// Interface texts come from the language file that setting.ini names; the program
// holds only the keys, so a missing file or key shows as an empty text.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "app/text_keys.h"

// File name (no folder) of the language file inside languages/; set by the main
// window's initialisation from setting.ini and kept for the whole run.
extern std::string language_file;

// data_dir() + "/languages/" + language_file
std::string language_path();

// The reading rule: empty default, at most 999 characters, no error for a missing
// file, section or key.
std::string read_text(const std::string& file, const std::string& section, const std::string& key);
inline std::string read_text(const std::string& file, TextKey key) {
    return read_text(file, key.section, key.key);
}

// The main window's texts; later operations take their messages from here at the
// moment they show them.
class MainTextTable {
public:
    // Replaces every text by the one in `file` (empty when missing).
    void load(const std::string& file);
    // Empty for a key that was not read.
    const std::string& get(TextKey key) const { return get(key.section, key.key); }
    const std::string& get(const std::string& section, const std::string& key) const;

private:
    std::map<std::pair<std::string, std::string>, std::string> texts;
};

extern MainTextTable main_texts;
