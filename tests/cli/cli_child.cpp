/*
 * Runs the command-line program as a child process whose stdin reads /dev/null and whose stdout
 * and stderr go to files in a folder from temp_dir(). The pid_ and reaped_ pair lets send, wait
 * and the destructor skip a child that is already reaped, so its stored status is kept.
 * pause_mid_job polls a folder until a temporary output reaches a size, then freezes the child
 * with SIGSTOP. Free helpers list those temporary outputs, snapshot a folder, and read a file's
 * bytes.
 */
#include "tests/cli/cli_child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/media_check.h"

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace cli_child {

CCliChild::CCliChild(const std::vector<std::string>& args) {
    const std::string dir = testing_support::temp_dir();
    out_file_ = dir + "/stdout.txt";
    err_file_ = dir + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file_.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file_.c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string cli = testing_support::cli_path();
    std::vector<std::string> words{cli};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into words, so words must outlive the spawn call.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // On failure pid_ is set back to -1, so started() is false and no other member signals or
    // waits.
    if (posix_spawn(&pid_, cli.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

CCliChild::~CCliChild() {
    if (pid_ > 0 && !reaped_) {
        // SIGKILL and then a reap, so no zombie outlives the object.
        kill(pid_, SIGKILL);
        wait();
    }
}

bool CCliChild::pause_mid_job(const std::string& dir, uintmax_t at_least) {
    if (pid_ <= 0 || reaped_) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
        // WNOHANG notices a finished child without blocking; its status is kept for wait().
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            reaped_ = true;
            return false;
        }
        for (const std::string& name : temp_files(dir)) {
            std::error_code ec;
            // A file that vanishes between listing and sizing sets ec and is skipped.
            if (fs::file_size(fs::path(dir) / name, ec) < at_least || ec) continue;
            kill(pid_, SIGSTOP);
            int status = 0;
            // WUNTRACED blocks until the stop lands or the child exits.
            if (waitpid(pid_, &status, WUNTRACED) != pid_) return false;
            if (WIFSTOPPED(status)) return true;
            status_ = status;  // it ended before the stop reached it
            reaped_ = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void CCliChild::send(int signal) const {
    if (pid_ > 0 && !reaped_) kill(pid_, signal);
}

int CCliChild::wait() {
    if (pid_ > 0 && !reaped_) {
        // Retries only on EINTR; any other error still marks the child reaped.
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
    return status_;
}

std::string CCliChild::out() const {
    return file_bytes(out_file_);
}

std::string CCliChild::err() const {
    return file_bytes(err_file_);
}

std::vector<std::string> temp_files(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename();
        // Matches names like ".clip.mp4.velmora-12345678.part"; the size check keeps compare in
        // range.
        if (name.size() > 5 && name[0] == '.' && name.find(".velmora-") != std::string::npos &&
            name.compare(name.size() - 5, 5, ".part") == 0)
            names.push_back(name);
    }
    return names;
}

std::map<std::string, std::string> folder_contents(const std::string& dir) {
    std::map<std::string, std::string> contents;
    // Unlike temp_files, a missing folder throws here.
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename();
        if (e.is_symlink())
            contents[name] = "<link to " + fs::read_symlink(e.path()).string() + ">";
        else if (e.is_directory())
            contents[name] = "<dir>";
        else
            contents[name] = file_bytes(e.path());
    }
    return contents;
}

std::string file_bytes(const std::string& path) {
    // A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace cli_child
