// Profile files (setting.ini and the language files): UTF-8, section and key names
// compared without regard to case, comments and order kept on write.
#pragma once

#include <string>

// A value holds at most this many characters; longer ones are cut.
constexpr int PROFILE_VALUE_MAX_CHARS = 999;

std::string profile_read(const std::string& file, const std::string& section,
                         const std::string& key);
// False when the file could not be written.
bool profile_write(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value);

// The first `max_chars` characters of a UTF-8 text, never splitting a character.
std::string cut_to_chars(const std::string& text, int max_chars);
