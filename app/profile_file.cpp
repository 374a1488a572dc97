#include "app/profile_file.h"

// Values pass through as the UTF-8 bytes they are (no wide-character conversion);
// the template bodies are compiled here rather than taken from the shared library.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <filesystem>
#include <system_error>

namespace {

// A missing file, a folder (an empty language file name names the languages
// folder itself) or anything unreadable reads as no file at all.
bool load_profile(const std::string& file, CSimpleIniA& ini) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(file), ec)) {
        return false;
    }
    return ini.LoadFile(file.c_str()) >= 0;
}

}  // namespace

std::string cut_to_chars(const std::string& text, int max_chars) {
    int chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A UTF-8 continuation byte belongs to the character before it.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            continue;
        }
        if (chars == max_chars) {
            return text.substr(0, i);
        }
        ++chars;
    }
    return text;
}

std::string profile_read(const std::string& file, const std::string& section,
                         const std::string& key) {
    CSimpleIniA ini;
    ini.SetUnicode(true);
    if (!load_profile(file, ini)) {
        return {};
    }
    const char* value = ini.GetValue(section.c_str(), key.c_str(), "");
    return cut_to_chars(value ? value : "", PROFILE_VALUE_MAX_CHARS);
}

bool profile_write(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value) {
    CSimpleIniA ini;
    ini.SetUnicode(true);
    load_profile(file, ini);
    if (ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0) {
        return false;
    }
    return ini.SaveFile(file.c_str(), false) >= 0;
}
