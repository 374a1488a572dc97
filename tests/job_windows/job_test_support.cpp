#include "job_test_support.h"

#include <QTableWidgetItem>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/localisation.h"
#include "controls/check_list_ctrl.h"
#include "engine/media_job.h"
#include "preview/time_text.h"
#include "tests/support/media_check.h"

namespace fs = std::filesystem;

namespace {

// The dialogs' own keys; the main window's come from main_text_keys().
const TextKey DIALOG_KEYS[] = {
    {"JIEMIAN", "yzfa"},  {"JIEMIAN", "zjjq"},  {"JIEMIAN", "jjjq"},   {"JIEMIAN", "spzl"},
    {"JIEMIAN", "ypzl"},  {"JIEMIAN", "ypcyl"}, {"JIEMIAN", "zyzjjq"}, {"JIEMIAN", "scml"},
    {"JIEMIAN", "ll"},    {"JIEMIAN", "wjm"},   {"JIEMIAN", "ksjq1"},  {"JIEMIAN", "ywjyy"},
    {"JIEMIAN", "zjhb"},  {"JIEMIAN", "jjhb"},  {"JIEMIAN", "zyzjhb"}, {"JIEMIAN", "kshb"},
    {"JIEMIAN", "hbhwj"}, {"JIEMIAN", "dqwj"},  {"JIEMIAN", "zgwj"},   {"JIEMIAN", "tz"},
    {"TISHI", "mlbcz"},   {"TISHI", "xsrwjm"},
};

}  // namespace

std::string key_text(const char* section, const char* key) {
    return std::string(section) + "." + key;
}

JobTestEnv::JobTestEnv() {
    program_dir = testing_support::temp_dir();
    fs::create_directories(program_dir + "/languages");
    std::map<std::string, std::string> sections;
    auto add = [&](const TextKey& k) {
        sections[k.section] += std::string(k.key) + "=" + key_text(k.section, k.key) + "\n";
    };
    for (const TextKey& k : main_text_keys()) add(k);
    for (const TextKey& k : DIALOG_KEYS) add(k);
    std::ofstream language(program_dir + "/languages/keys.ini");
    for (const auto& [section, lines] : sections) language << "[" << section << "]\n" << lines;
    std::ofstream(setting_path()) << "[LANGUAGE]\nfile=keys.ini\n\n[PATH]\nname=\n";
    test_platform = std::make_unique<CTestPlatform>(program_dir + "/velmora");
    set_platform(test_platform.get());
    // The main window names the language file at its start; dialogs alone need it too.
    language_file = "keys.ini";
    set_ffmpeg_log_verbose(false);
}

JobTestEnv::~JobTestEnv() {
    set_platform(nullptr);
}

std::string JobTestEnv::new_folder(const std::string& name) const {
    const std::string folder = program_dir + "/" + name;
    fs::create_directories(fs::u8path(folder));
    return folder;
}

void add_text_row(CCheckListCtrl* list, const std::string& path, const std::string& format,
                  const std::string& length, const std::string& size) {
    const int row = list->insert_checked_row(list->rowCount());
    const std::string texts[] = {path, format, length, size, "25.00fps", key_text("JIEMIAN", "zb")};
    for (int column = 0; column < 6; ++column) {
        QTableWidgetItem* item = list->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            list->setItem(row, column, item);
        }
        item->setText(QString::fromStdString(texts[column]));
    }
}

void add_list_row(CCheckListCtrl* list, const std::string& path) {
    MediaJob job;
    init_media_job(&job);
    job.probe_path = path;
    const bool readable = probe_input(&job) == PROBE_OK;
    const size_t dot = path.rfind('.');
    const std::string format = dot == std::string::npos ? path : path.substr(dot + 1);
    const std::string length =
        format_time_text(readable ? static_cast<int32_t>(job.duration_us / 1000) : 0);
    const std::string size = std::to_string(readable ? job.source_width : 0) + "*" +
                             std::to_string(readable ? job.source_height : 0);
    add_text_row(list, path, format, length, size);
}
