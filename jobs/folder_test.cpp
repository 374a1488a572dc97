#include "jobs/folder_test.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace {

// A name no user picks; the random tail keeps two checks (and two programs) apart.
std::string probe_name(std::mt19937_64& random) {
    static const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".velmora-write-test-";
    for (int i = 0; i < 12; ++i) {
        name += DIGITS[random() % (sizeof(DIGITS) - 1)];
    }
    return name + ".tmp";
}

}  // namespace

bool test_folder_writable(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    std::mt19937_64 random(std::random_device{}());
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    // O_EXCL makes the create fail rather than open what exists; a taken name is retried.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string path = base + probe_name(random);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}
