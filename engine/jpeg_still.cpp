#include "engine/jpeg_still.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace {

// libjpeg's standard error exit ends the process; ours jumps back to the writer so a
// failed still is just a failed still.
struct StillErrorManager {
    jpeg_error_mgr std;
    std::jmp_buf jump;
};

void still_error_exit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<StillErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void still_silent_message(j_common_ptr) {}

// Everything that must survive a longjmp lives outside the function that calls setjmp.
struct Compression {
    jpeg_compress_struct cinfo{};
    StillErrorManager err{};
    bool created = false;
};

bool compress_to(Compression& c, FILE* out, const StillPicture& picture) {
    c.cinfo.err = jpeg_std_error(&c.err.std);
    c.err.std.error_exit = still_error_exit;
    c.err.std.output_message = still_silent_message;
    if (setjmp(c.err.jump)) return false;

    jpeg_create_compress(&c.cinfo);
    c.created = true;
    jpeg_stdio_dest(&c.cinfo, out);
    c.cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    c.cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    c.cinfo.input_components = 3;
    c.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.cinfo);
    jpeg_set_quality(&c.cinfo, STILL_QUALITY, TRUE);
    jpeg_start_compress(&c.cinfo, TRUE);
    while (c.cinfo.next_scanline < c.cinfo.image_height) {
        const size_t offset = static_cast<size_t>(c.cinfo.next_scanline) * picture.width * 3;
        JSAMPROW row = const_cast<JSAMPROW>(picture.rgb.data() + offset);
        jpeg_write_scanlines(&c.cinfo, &row, 1);
    }
    jpeg_finish_compress(&c.cinfo);
    return true;
}

// A new file beside `path`, made exclusively with the mode an ordinary file of the user's
// gets (0666 less the umask, applied by the system): nothing process-wide is touched.
int create_temporary_beside(const std::string& path, std::string& tmp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool write_jpeg_still(const std::string& path, const StillPicture& picture) {
    if (path.empty() || !picture.ok() || picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<size_t>(picture.width) * 3 * picture.height)
        return false;
    // A still that exists but may not be written stays as it is, as a plain
    // overwrite would have left it.
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) return false;

    std::string tmp;
    const int fd = create_temporary_beside(path, tmp);
    if (fd < 0) return false;
    FILE* out = fdopen(fd, "wb");
    if (!out) {
        close(fd);
        unlink(tmp.c_str());
        return false;
    }

    Compression c;
    bool ok = compress_to(c, out, picture);
    if (c.created) jpeg_destroy_compress(&c.cinfo);
    ok = (std::fflush(out) == 0) && ok;
    ok = (std::fclose(out) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}
