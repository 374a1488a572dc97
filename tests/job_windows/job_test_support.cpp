/*
 * Builds the fresh program folder that each job-window test runs against. It holds a language file
 * in which every text is its own "SECTION.key" name, a portable marker, and a setting file that
 * points at that language file; the test platform is then installed over it. key_text gives the
 * text any key shows there, so tests can compare screen texts against key names. add_list_row
 * fills a list as probing a real file would.
 */
#include "job_test_support.h"

#include <QTableWidgetItem>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/app_paths.h"
#include "app/localisation.h"
#include "controls/check_list_ctrl.h"
#include "engine/media_probe.h"
#include "jobs/file_rows.h"
#include "tests/support/media_check.h"

namespace fs = std::filesystem;

std::string key_text(TextKey key) {
    return std::string(key.section) + "." + key.key;
}

JobTestEnv::JobTestEnv() {
    program_dir = testing_support::temp_dir();
    fs::create_directories(program_dir + "/languages");
    std::map<std::string, std::string> sections;
    // Lines are grouped by section so each [section] header is written once; std::map writes the
    // sections sorted by name.
    auto add = [&](const TextKey& k) {
        sections[k.section] += std::string(k.key) + "=" + key_text(k) + "\n";
    };
    for (const TextKey& k : main_text_keys()) add(k);
    for (const TextKey& k : dialog_text_keys()) add(k);
    std::ofstream language(program_dir + "/languages/keys.ini");
    for (const auto& [section, lines] : sections) language << "[" << section << "]\n" << lines;
    std::ofstream(program_dir + "/" + PORTABLE_MARKER);  // run as from the build folder
    std::ofstream(setting_path()) << "[LANGUAGE]\nfile=keys.ini\n\n[PATH]\nname=\n";
    test_platform = std::make_unique<CTestPlatform>(program_dir + "/velmora");
    set_platform(test_platform.get());
    // The main window names the language file at its start; dialogs alone need it too.
    language_file = "keys.ini";
    set_ffmpeg_log_verbose(false);
}

JobTestEnv::~JobTestEnv() {
    // Clears the global platform before the unique_ptr destroys it, so nothing is left pointing at
    // a freed platform between tests.
    set_platform(nullptr);
}

std::string JobTestEnv::new_folder(const std::string& name) const {
    const std::string folder = program_dir + "/" + name;
    fs::create_directories(fs::u8path(folder));
    return folder;
}

void add_list_row(CCheckListCtrl* list, const std::string& path) {
    MediaFacts facts = probe_media(path);
    // The path is set here whatever the probe returned, so a file that fails to open still gives a
    // row naming it.
    facts.path = path;
    insert_file_row(list, list->rowCount(), facts, key_text(STATUS_READY));
}
