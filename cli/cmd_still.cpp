#include <cstdio>
#include <string>

#include "cli/command_registry.h"
#include "engine/jpeg_still.h"
#include "engine/preview_grabber.h"
#include "preview/time_text.h"

namespace {

// The window's own time text, non-negative. The text reader never fails, so a text is
// taken only when it is the form the program writes: a mistyped position is refused
// rather than read as some other time.
int64_t read_position_ms(const std::string& text) {
    const int32_t ms = parse_time_text(text);
    if (ms < 0 || format_time_text(ms) != text) return -1;
    return ms;
}

const CommandRegistrar registrar([](CLI::App& app, CliContext& ctx) {
    auto* cmd = app.add_subcommand("still", "Write the preview still of a position as a JPEG");
    auto file = std::make_shared<std::string>();
    auto at = std::make_shared<std::string>("00:00:00.000");
    auto out = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "Video file")->required();
    cmd->add_option("--at", *at, "Position as HH:MM:SS.mmm (default: the start)");
    cmd->add_option("--out", *out, "JPEG file to write")->required();
    cmd->callback([file, at, out, &ctx] {
        const int64_t ms = read_position_ms(*at);
        if (ms < 0) {
            std::fprintf(stderr, "still: '%s' is not a time of the form HH:MM:SS.mmm\n",
                         at->c_str());
            ctx.exit_code = EXIT_FAILED;
            return;
        }
        const StillPicture picture =
            grab_picture(*file, static_cast<double>(ms) / 1000.0, STILL_WIDTH, STILL_HEIGHT);
        const int32_t result = !picture.ok()                     ? picture.result
                               : write_jpeg_still(*out, picture) ? STILL_WRITTEN
                                                                 : STILL_WRITE_FAILED;
        if (result != STILL_WRITTEN) {
            std::fprintf(stderr, "still: %s: %s\n", file->c_str(), still_result_text(result));
            ctx.exit_code = EXIT_FAILED;
            return;
        }
        ctx.exit_code = EXIT_OK;
    });
});

}  // namespace
