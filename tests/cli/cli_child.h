// velmora-cli as a child process a test can hold still in the middle of its job: the
// command line refuses anything but regular files as sources, so a job is caught in its
// middle by its temporary output instead of by a half-fed pipe.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cli_child {

class CCliChild {
public:
    // Starts velmora-cli with args; its stdout and stderr go to files of a folder of its own.
    explicit CCliChild(const std::vector<std::string>& args);
    CCliChild(const CCliChild&) = delete;
    CCliChild& operator=(const CCliChild&) = delete;
    // A child still running is killed and reaped.
    ~CCliChild();

    bool started() const { return pid_ > 0; }
    // Waits until a temporary output in `dir` (".NAME.velmora-XXXXXXXX.part") holds
    // packets, not just a header (`at_least` bytes: the output's first buffer full), then
    // stops the child (SIGSTOP) there. False when the child ended first or a minute passed.
    bool pause_mid_job(const std::string& dir, uintmax_t at_least = 64 * 1024);
    void send(int signal) const;
    // Waits for the child's end and returns its wait status.
    int wait();

    std::string out() const;  // what it printed on stdout
    std::string err() const;

private:
    pid_t pid_ = -1;
    int status_ = -1;
    bool reaped_ = false;
    std::string out_file_, err_file_;
};

// The temporary outputs in a folder.
std::vector<std::string> temp_files(const std::string& dir);

// Every name in a folder (hidden ones too) with its bytes; a folder's entry holds "<dir>",
// a link's "<link to TARGET>".
std::map<std::string, std::string> folder_contents(const std::string& dir);

std::string file_bytes(const std::string& path);

}  // namespace cli_child
