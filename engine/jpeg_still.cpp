/*
 * Writes an RGB picture as a JPEG through libjpeg. The data goes into a temporary file beside the
 * target, which then takes the target's name. The error manager longjmps back into compress_to, so
 * a libjpeg error returns false instead of ending the process. Compression keeps the libjpeg state
 * outside the setjmp frame. write_jpeg_still checks the picture and target, makes the temporary
 * file and hands a duplicate of its descriptor to stdio. It compresses, then flushes and closes,
 * and publishes only when every step succeeded.
 */
#include "engine/jpeg_still.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>

#include "engine/output_file.h"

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
    // Nonzero when still_error_exit jumps back. c.created then tells the caller whether
    // jpeg_destroy_compress is needed.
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
        // Rows are packed with 3 bytes per pixel. For example, scanline 2 of a 320-wide picture
        // starts at 2*320*3 = 1920.
        const size_t offset = static_cast<size_t>(c.cinfo.next_scanline) * picture.width * 3;
        JSAMPROW row = const_cast<JSAMPROW>(picture.rgb.data() + offset);
        jpeg_write_scanlines(&c.cinfo, &row, 1);
    }
    jpeg_finish_compress(&c.cinfo);
    return true;
}

}  // namespace

StillWrite write_jpeg_still(const std::string& path, const StillPicture& picture,
                            StillTarget target) {
    // The buffer must hold exactly width*3*height bytes: 320x240 needs 230400.
    if (path.empty() || !picture.ok() || picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<size_t>(picture.width) * 3 * picture.height)
        return StillWrite::FAILED;
    struct stat st {};
    // lstat looks at a symbolic link itself, not its target, so a link fails S_ISREG below.
    const bool taken = lstat(path.c_str(), &st) == 0;
    if (taken && target == StillTarget::NEW_FILE) return StillWrite::NAME_TAKEN;
    if (taken && !S_ISREG(st.st_mode)) return StillWrite::NOT_A_REGULAR_FILE;
    // A still that exists but may not be written stays as it is, as a plain
    // overwrite would have left it.
    if (taken && access(path.c_str(), W_OK) != 0) return StillWrite::FAILED;

    CTempOutputFile temp;
    if (temp.create(path) < 0) return StillWrite::FAILED;
    // fclose closes only this duplicate, leaving temp's own descriptor open for publishing or
    // removal.
    const int fd = dup(temp.fd());
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0) close(fd);
        return StillWrite::FAILED;
    }
    Compression c;
    bool ok = compress_to(c, out, picture);
    if (c.created) jpeg_destroy_compress(&c.cinfo);
    // Flush and close run even after a failed compression, so the stream is always closed. A
    // failed flush or close also fails the still, since bytes may not have reached the file.
    ok = (std::fflush(out) == 0) && ok;
    ok = (std::fclose(out) == 0) && ok;
    if (!ok) return StillWrite::FAILED;  // the temporary file goes with `temp`
    const int rc = target == StillTarget::NEW_FILE ? temp.publish(path) : temp.publish_replacing();
    if (rc == 0) return StillWrite::WRITTEN;
    // An existing name refused publication: for NEW_FILE it was taken meanwhile, otherwise it is
    // treated as not a regular file.
    if (rc == -EEXIST)
        return target == StillTarget::NEW_FILE ? StillWrite::NAME_TAKEN
                                               : StillWrite::NOT_A_REGULAR_FILE;
    return StillWrite::FAILED;
}

bool write_jpeg_still(const std::string& path, const StillPicture& picture) {
    return write_jpeg_still(path, picture, StillTarget::REPLACE_FILE) == StillWrite::WRITTEN;
}
