#include "engine/jpeg_still.h"

#include <sys/stat.h>
#include <unistd.h>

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

bool compress_to(Compression& c, FILE* out, const uint8_t* rgb24) {
    c.cinfo.err = jpeg_std_error(&c.err.std);
    c.err.std.error_exit = still_error_exit;
    c.err.std.output_message = still_silent_message;
    if (setjmp(c.err.jump)) return false;

    jpeg_create_compress(&c.cinfo);
    c.created = true;
    jpeg_stdio_dest(&c.cinfo, out);
    c.cinfo.image_width = STILL_WIDTH;
    c.cinfo.image_height = STILL_HEIGHT;
    c.cinfo.input_components = 3;
    c.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.cinfo);
    jpeg_set_quality(&c.cinfo, STILL_QUALITY, TRUE);
    jpeg_start_compress(&c.cinfo, TRUE);
    while (c.cinfo.next_scanline < c.cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb24 + c.cinfo.next_scanline * STILL_ROW_BYTES);
        jpeg_write_scanlines(&c.cinfo, &row, 1);
    }
    jpeg_finish_compress(&c.cinfo);
    return true;
}

}  // namespace

bool write_jpeg_still(const std::string& path, const uint8_t* rgb24) {
    if (path.empty() || !rgb24) return false;
    // A still that exists but may not be written stays as it is, as a plain
    // overwrite would have left it.
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) return false;

    std::string tmp = path + ".tmp-XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    FILE* out = fdopen(fd, "wb");
    if (!out) {
        close(fd);
        unlink(tmp.c_str());
        return false;
    }

    Compression c;
    bool ok = compress_to(c, out, rgb24);
    if (c.created) jpeg_destroy_compress(&c.cinfo);
    ok = (std::fflush(out) == 0) && ok;
    ok = (std::fclose(out) == 0) && ok;
    // mkstemp makes the file 0600; a still is an ordinary file of the user's.
    if (ok) {
        const mode_t mask = umask(0);
        umask(mask);
        ok = chmod(tmp.c_str(), 0666 & ~mask) == 0;
    }
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}
