// Platform for tests: profile files and the file system are real, everything that
// would block or leave the process is recorded, and pickers answer from a script.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "app/platform_services.h"

class CTestPlatform : public PlatformServices {
public:
    // The program "runs" from `program_path`. Its folder holds setting.ini and
    // languages/ when it also holds the portable marker, as the build folder does.
    explicit CTestPlatform(std::string program_path);

    // Recorded requests, oldest first.
    std::vector<std::string> message_boxes;
    std::vector<std::string> shell_requests;
    std::vector<std::string> folder_picker_titles;
    std::vector<std::vector<FileFilter>> open_file_filters;

    // Answers for the next pickers, taken front first. An empty answer list for
    // open_files means Cancel; so does a missing answer.
    std::deque<std::vector<std::string>> open_file_answers;
    std::deque<std::string> folder_answers;
    // What shell_open reports.
    bool shell_result = true;
    // The environment the program sees; the test's own is never read, so no test
    // reaches the user's real configuration folders.
    std::map<std::string, std::string> environment_values;

    void message_box(const std::string& text) override;
    bool open_files(const std::vector<FileFilter>& filters,
                    std::vector<std::string>& paths) override;
    std::string pick_folder(const std::string& title) override;
    bool shell_open(const std::string& target) override;
    std::string profile_read(const std::string& file, const std::string& section,
                             const std::string& key) override;
    void profile_write(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) override;
    std::string program_file_path() override;
    bool file_exists(const std::string& path) override;
    bool folder_exists(const std::string& path) override;
    std::string environment(const std::string& name) override;

private:
    std::string program_path;
};
