/*
 * Gives tests a scripted platform. Each call that would block or leave the process records its
 * argument in a public list and answers from a queue the test fills beforehand. Profile access and
 * file checks use the real disk.
 */
#include "app/test_platform.h"

#include <filesystem>
#include <system_error>

#include "app/profile_file.h"

CTestPlatform::CTestPlatform(std::string program_path) : program_path(std::move(program_path)) {}

void CTestPlatform::message_box(const std::string& text) {
    message_boxes.push_back(text);
}

bool CTestPlatform::open_files(const std::vector<FileFilter>& filters,
                               std::vector<std::string>& paths) {
    // The filters are recorded even when no answer is queued, so a test can check what the picker
    // would have offered.
    open_file_filters.push_back(filters);
    if (open_file_answers.empty()) {
        return false;
    }
    // Answers are used front first. An empty answer is still used up and reads as Cancel, leaving
    // `paths` unchanged.
    std::vector<std::string> answer = std::move(open_file_answers.front());
    open_file_answers.pop_front();
    if (answer.empty()) {
        return false;
    }
    // `paths` is replaced only when the answer counts as OK.
    paths = std::move(answer);
    return true;
}

std::string CTestPlatform::pick_folder(const std::string& title) {
    folder_picker_titles.push_back(title);
    if (folder_answers.empty()) {
        // With no queued answer, the empty string reads as a cancelled picker.
        return {};
    }
    std::string answer = std::move(folder_answers.front());
    folder_answers.pop_front();
    return answer;
}

bool CTestPlatform::shell_open(const std::string& target) {
    shell_requests.push_back(target);
    // Nothing is opened. Every request gets the same shell_result, which a test can set to false
    // to make each open fail.
    return shell_result;
}

std::string CTestPlatform::profile_read(const std::string& file, const std::string& section,
                                        const std::string& key) {
    return ::profile_read(file, section, key);
}

void CTestPlatform::profile_write(const std::string& file, const std::string& section,
                                  const std::string& key, const std::string& value) {
    ::profile_write(file, section, key, value);
}

std::string CTestPlatform::program_file_path() {
    // Returns the path given to the constructor, not the test binary's own path, so settings are
    // looked up beside that path.
    return program_path;
}

bool CTestPlatform::file_exists(const std::string& path) {
    std::error_code ec;
    // The error_code overload gives false, instead of throwing, for a missing or unreadable path.
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

bool CTestPlatform::folder_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::u8path(path), ec);
}

std::string CTestPlatform::environment(const std::string& name) {
    const auto found = environment_values.find(name);
    // A name the test did not set reads as unset, which is the empty text.
    return found == environment_values.end() ? std::string() : found->second;
}
