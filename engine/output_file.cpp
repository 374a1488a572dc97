#include "engine/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace {

// The longest file name most file systems take.
constexpr size_t NAME_MAX_BYTES = 255;
constexpr char TEMP_MARK[] = ".velmora-";
constexpr char TEMP_TAIL[] = ".part";
// At most this many numbered names are tried before a taken name counts as a failure.
constexpr uint64_t MAX_NUMBERED_NAMES = 1000000;

size_t file_name_start(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The first `limit` bytes of a UTF-8 name, never cutting a character in two.
std::string utf8_prefix(const std::string& name, size_t limit) {
    if (name.size() <= limit) return name;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

std::string random_hex8(std::random_device& random) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(random()));
    return text;
}

}  // namespace

std::string numbered_output_path(const std::string& path, uint64_t n) {
    const size_t dot = path.rfind('.');
    const bool has_tail = dot != std::string::npos && dot >= file_name_start(path);
    const std::string stem = has_tail ? path.substr(0, dot) : path;
    const std::string tail = has_tail ? path.substr(dot) : std::string();
    return stem + "(" + std::to_string(n) + ")" + tail;
}

CTempOutputFile::~CTempOutputFile() {
    discard();
}

int CTempOutputFile::create(const std::string& final_path) {
    discard();
    const size_t name_at = file_name_start(final_path);
    const std::string folder = final_path.substr(0, name_at);
    // A hidden name that says whose it is; the final name is shortened when the whole
    // would be longer than a file name may be.
    const size_t room = NAME_MAX_BYTES - 1 - (sizeof TEMP_MARK - 1) - 8 - (sizeof TEMP_TAIL - 1);
    const std::string name = utf8_prefix(final_path.substr(name_at), room);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate =
            folder + "." + name + TEMP_MARK + random_hex8(random) + TEMP_TAIL;
        // 0666 less the umask, applied by the system: nothing process-wide is touched.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            final_path_ = final_path;
            temp_path_ = candidate;
            fd_ = fd;
            return 0;
        }
        if (errno != EEXIST) return -errno;
    }
    return -EEXIST;
}

int CTempOutputFile::close_file() {
    if (fd_ < 0) return 0;
    const int rc = close(fd_);
    fd_ = -1;
    // The descriptor is gone either way; an interrupted close has still closed it.
    return rc == 0 || errno == EINTR ? 0 : -errno;
}

int CTempOutputFile::publish(const std::string& name) {
    if (!exists()) return -ENOENT;
    const int closed = close_file();
    if (closed < 0) return closed;
    if (renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
        temp_path_.clear();
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -errno;
    // A file system that cannot rename without replacing: a new hard link never replaces
    // anything either, and the temporary name goes once the final one holds the file.
    if (link(temp_path_.c_str(), name.c_str()) != 0) return -errno;
    unlink(temp_path_.c_str());
    temp_path_.clear();
    return 0;
}

int CTempOutputFile::publish_numbered(std::string& used) {
    int rc = publish(final_path_);
    if (rc == 0) used = final_path_;
    for (uint64_t n = 0; rc == -EEXIST && n < MAX_NUMBERED_NAMES; ++n) {
        const std::string candidate = numbered_output_path(final_path_, n);
        rc = publish(candidate);
        if (rc == 0) used = candidate;
    }
    return rc;
}

int CTempOutputFile::publish_replacing() {
    if (!exists()) return -ENOENT;
    struct stat st {};
    if (lstat(final_path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return -EEXIST;
    const int closed = close_file();
    if (closed < 0) return closed;
    if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) return -errno;
    temp_path_.clear();
    return 0;
}

void CTempOutputFile::discard() {
    close_file();
    if (!temp_path_.empty()) unlink(temp_path_.c_str());
    temp_path_.clear();
    final_path_.clear();
}
