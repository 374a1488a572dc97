#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/command_registry.h"
#include "engine/media_job.h"
#include "engine/preview_grabber.h"

namespace {

// HH:MM:SS.mmm (hours may have more digits, the milliseconds fewer) into milliseconds;
// -1 for anything else, so a mistyped position is refused rather than read as 0.
int64_t read_position_ms(const std::string& text) {
    int64_t fields[4] = {0, 0, 0, 0};
    int digits[4] = {0, 0, 0, 0};
    int field = 0;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (++digits[field] > 9) return -1;
            fields[field] = fields[field] * 10 + (c - '0');
        } else if ((c == ':' && field < 2) || (c == '.' && field == 2)) {
            ++field;
        } else {
            return -1;
        }
    }
    if (field < 2 || digits[0] == 0 || digits[1] != 2 || digits[2] != 2) return -1;
    if (field == 3 && (digits[3] == 0 || digits[3] > 3)) return -1;
    if (fields[1] > 59 || fields[2] > 59) return -1;
    int64_t ms = fields[3];
    for (int d = digits[3]; d < 3 && field == 3; ++d) ms *= 10;
    return ((fields[0] * 60 + fields[1]) * 60 + fields[2]) * 1000 + ms;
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
