/*
 * Registers the still subcommand, which writes one preview picture of a video file as a JPEG.
 * run_still checks the --at time, then the source, then the output name. It grabs either the key
 * picture near the position or the exact picture shown there, and hands it to write_jpeg_still
 * with a target mode chosen by --overwrite. When the write reports the name taken, the output
 * checks run again so that the refusal gives the current reason.
 */
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "cli/cli_paths.h"
#include "cli/cli_time.h"
#include "cli/command_registry.h"
#include "engine/jpeg_still.h"
#include "engine/picture_reader.h"

namespace {

struct StillOptions {
    std::string file;
    // The default "0" is read by read_cli_time as the start.
    std::string at = "0";
    std::string out;
    bool overwrite = false;
    bool exact = false;
};

// Why the still may not go to `out`; empty when it may. Without --overwrite nothing may
// hold the name; with it only a regular file that is not the source itself.
std::string target_refusal(const StillOptions& o) {
    struct stat target {};
    // lstat rather than stat, so a symbolic link is seen as itself. A name that cannot be
    // examined, for instance because nothing holds it, is accepted here.
    if (lstat(o.out.c_str(), &target) != 0) return {};
    if (!o.overwrite) return o.out + " exists (--overwrite replaces a regular file)";
    if (S_ISLNK(target.st_mode))
        return o.out + " is a symbolic link; a still never goes through one";
    if (!S_ISREG(target.st_mode)) return o.out + " is not a regular file";
    struct stat source {};
    // The same device and inode means the output is the source under another name, such as a hard
    // link. If stat fails on the source, this check is skipped.
    if (stat(o.file.c_str(), &source) == 0 && source.st_dev == target.st_dev &&
        source.st_ino == target.st_ino)
        return o.out + " is the source file";
    return {};
}

int refuse(const std::string& why) {
    std::fprintf(stderr, "still: %s\n", why.c_str());
    return EXIT_REFUSED;
}

int run_still(const StillOptions& o) {
    const auto ms = read_cli_time(o.at);
    if (!ms) return refuse("--at '" + o.at + "' is not a time: use " + CLI_TIME_FORMS);
    if (const std::string why = source_refusal(o.file); !why.empty()) return refuse(why);
    if (const std::string why = target_refusal(o); !why.empty()) return refuse(why);

    const StillPicture picture =
        o.exact ? grab_exact_picture(o.file, *ms, STILL_WIDTH, STILL_HEIGHT)
                : grab_picture(o.file, static_cast<double>(*ms) / 1000.0, STILL_WIDTH, STILL_HEIGHT);
    if (!picture.ok()) {
        std::fprintf(stderr, "still: %s: %s\n", o.file.c_str(), still_result_text(picture.result));
        return EXIT_FAILED;
    }
    const StillTarget target = o.overwrite ? StillTarget::REPLACE_FILE : StillTarget::NEW_FILE;
    switch (write_jpeg_still(o.out, picture, target)) {
        case StillWrite::WRITTEN:
            return EXIT_OK;
        // Taken since the checks above.
        case StillWrite::NAME_TAKEN:
        case StillWrite::NOT_A_REGULAR_FILE:
            // target_refusal is called again to give the present reason; if it now finds nothing,
            // a generic message is used.
            return refuse(target_refusal(o).empty() ? o.out + " was taken meanwhile"
                                                    : target_refusal(o));
        case StillWrite::FAILED:
            break;
    }
    std::fprintf(stderr, "still: %s: %s\n", o.file.c_str(), still_result_text(STILL_WRITE_FAILED));
    return EXIT_FAILED;
}

const CommandRegistrar registrar([](CLI::App& app, CliContext& ctx) {
    auto* cmd = app.add_subcommand("still", "Write the preview still of a position as a JPEG");
    auto o = std::make_shared<StillOptions>();
    cmd->add_option("FILE", o->file, "Video file")->required();
    cmd->add_option("--at", o->at,
                    "Position as HH:MM:SS.mmm, MM:SS.mmm or SS.mmm (default: the start)");
    cmd->add_option("--out", o->out, "JPEG file to write; an existing file is left alone")
        ->required();
    cmd->add_flag("--exact", o->exact,
                  "The picture shown at the position (decoded from the key picture before it) "
                  "instead of that key picture");
    cmd->add_flag("--overwrite", o->overwrite,
                  "Replace a regular file at --out (never a link, a folder or a device)");
    cmd->callback([o, &ctx] { ctx.exit_code = run_still(*o); });
});

}  // namespace
