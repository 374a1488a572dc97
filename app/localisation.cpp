#include "app/localisation.h"

#include "app/app_paths.h"
#include "app/platform_services.h"

std::string language_file;
MainTextTable main_texts;

std::string language_path() {
    return executable_dir() + "/languages/" + language_file;
}

std::string read_text(const std::string& file, const std::string& section, const std::string& key) {
    return platform().profile_read(file, section, key);
}

const std::vector<TextKey>& main_text_keys() {
    // name and version make the title only; they are read with the rest.
    static const std::vector<TextKey> keys = {
        {"APPLICATION", "name"}, {"APPLICATION", "version"},
        {"APPLICATION", "url"},  {"TISHI", "wj"},
        {"TISHI", "wj1"},        {"TISHI", "wx"},
        {"TISHI", "qxtjsp"},     {"TISHI", "zslgwj"},
        {"TISHI", "wjwczg"},     {"TISHI", "wjwc"},
        {"TISHI", "sb"},         {"TISHI", "wc"},
        {"TISHI", "jqcg"},       {"TISHI", "jqsb"},
        {"TISHI", "hbcg"},       {"TISHI", "hbsb"},
        {"TISHI", "bnzjhb"},     {"JIEMIAN", "zb"},
        {"JIEMIAN", "ksjq"},     {"JIEMIAN", "jsjq"},
        {"JIEMIAN", "jqsj"},     {"JIEMIAN", "symtwj"},
        {"JIEMIAN", "sywj"},     {"JIEMIAN", "spjq"},
        {"JIEMIAN", "sphb"},     {"JIEMIAN", "ywj"},
        {"JIEMIAN", "spgs"},     {"JIEMIAN", "spcd"},
        {"JIEMIAN", "spdx"},     {"JIEMIAN", "zl"},
        {"JIEMIAN", "zt"},       {"HINT", "hbcygwj"},
        {"HINT", "djsbzj"},      {"HINT", "sc"},
        {"HINT", "tjspwj"},      {"HINT", "ksjq"},
        {"HINT", "bf"},          {"HINT", "szksjqd"},
        {"HINT", "szjsjqd"},     {"HINT", "zjsrsjd"},
    };
    return keys;
}

void MainTextTable::load(const std::string& file) {
    texts.clear();
    for (const TextKey& k : main_text_keys()) {
        texts[{k.section, k.key}] = read_text(file, k.section, k.key);
    }
}

const std::string& MainTextTable::get(const std::string& section, const std::string& key) const {
    static const std::string empty;
    const auto it = texts.find({section, key});
    return it == texts.end() ? empty : it->second;
}
