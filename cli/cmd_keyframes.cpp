/*
 * Registers the keyframes subcommand, which refuses a source that source_refusal objects to, reads
 * the file's key index and prints every key time. With --json the times go out in seconds inside
 * one JSON object; otherwise each goes out as time text in whole milliseconds, one a line. The
 * registrar keeps the option values in shared pointers so the callback, run after parsing, reads
 * the parsed values and stores the exit status in the context.
 */
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_paths.h"
#include "cli/command_registry.h"
#include "engine/key_index.h"
#include "preview/time_text.h"

namespace {

// Whole milliseconds, rounded down as the window shows times: the time printed, given
// back to `still --exact --at`, names this very picture.
int32_t shown_ms(int64_t us) {
    // Dividing as a double and then flooring rounds toward minus infinity. For example, 1234567 us
    // gives 1234 ms and -1500 us gives -2, where integer division would give -1.
    return static_cast<int32_t>(std::floor(static_cast<double>(us) / 1000.0));
}

int run_keyframes(const std::string& file, bool json) {
    if (const std::string why = source_refusal(file); !why.empty()) {
        std::fprintf(stderr, "keyframes: %s\n", why.c_str());
        return EXIT_REFUSED;
    }
    const KeyIndex index = read_key_index(file);
    if (!index.ok()) {
        std::fprintf(stderr, "keyframes: %s: %s\n", file.c_str(),
                     key_index_result_text(index.result));
        return EXIT_FAILED;
    }
    if (json) {
        nlohmann::ordered_json j;
        j["path"] = file;
        j["key_frames"] = nlohmann::json::array();
        // Seconds as doubles, so 2500000 us becomes 2.5.
        for (const int64_t us : index.key_times_us)
            j["key_frames"].push_back(static_cast<double>(us) / 1e6);
        // A name that is not UTF-8 still gives valid JSON, its odd bytes replaced.
        std::printf("%s\n", j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else {
        for (const int64_t us : index.key_times_us)
            std::printf("%s\n", format_time_text(shown_ms(us)).c_str());
    }
    std::fflush(stdout);
    return EXIT_OK;
}

const CommandRegistrar registrar([](CLI::App& app, CliContext& ctx) {
    auto* cmd = app.add_subcommand(
        "keyframes", "Print the times of a video file's key pictures, one HH:MM:SS.mmm a line");
    auto file = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("FILE", *file, "Video file")->required();
    cmd->add_flag("--json", *json,
                  "One JSON object: {\"path\": FILE, \"key_frames\": [seconds, ...]}");
    cmd->callback([file, json, &ctx] { ctx.exit_code = run_keyframes(*file, *json); });
});

}  // namespace
