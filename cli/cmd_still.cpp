#include <cstdio>
#include <memory>
#include <string>

#include "cli/command_registry.h"
#include "engine/media_job.h"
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
        auto job = std::make_unique<MediaJob>();
        init_media_job(job.get());
        // The window probes a file when it is added and previews it afterwards; the
        // byte positioning of transport streams needs the probed duration.
        job->probe_path = *file;
        const int32_t probed = probe_input(job.get());
        if (probed != PROBE_OK) {
            // The failures of the probe's open are the grab's own, with the same results.
            std::fprintf(stderr, "still: %s: %s\n", file->c_str(), still_result_text(probed));
            ctx.exit_code = EXIT_FAILED;
            return;
        }
        job->current_file = 0;
        job->range_start_s[0] = static_cast<double>(ms) / 1000.0;
        job->still_path = *out;
        const int32_t result = grab_preview_still(job.get());
        if (result != STILL_WRITTEN) {
            std::fprintf(stderr, "still: %s: %s\n", file->c_str(), still_result_text(result));
            ctx.exit_code = EXIT_FAILED;
            return;
        }
        ctx.exit_code = EXIT_OK;
    });
});

}  // namespace
