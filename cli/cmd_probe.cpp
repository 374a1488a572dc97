/*
 * Registers the probe subcommand. It checks every named path with source_refusal before probing
 * any of them, then probes each in order and prints its facts. Each file's facts go out either as
 * one compact JSON line or as an aligned key and value block, with a blank line between blocks.
 * probe_facts builds an ordered JSON object, so both outputs list the fields in the same order. A
 * file without a duration makes the whole run end with the refused status, but its facts are still
 * printed.
 */
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_paths.h"
#include "cli/command_registry.h"
#include "engine/media_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

std::string codec_name(int32_t id) {
    // An id of 0 gives an empty name without asking libavcodec; any other id is cast to AVCodecID
    // and named by avcodec_get_name.
    return id == 0 ? "" : avcodec_get_name(AVCodecID(id));
}

nlohmann::ordered_json probe_facts(const MediaFacts& f) {
    const bool ok = f.ok();
    nlohmann::ordered_json j;
    j["path"] = f.path;
    j["result"] = f.result;
    j["result_name"] = probe_result_name(f.result);
    // When the probe failed, the size, codec, bit-rate and audio fields are zeroed or emptied,
    // while the frame rates and stream indexes are copied as they stand.
    j["has_duration"] = ok && f.has_duration;
    // No duration is no number, not a length of 0.
    if (ok && f.has_duration)
        j["duration_us"] = f.duration_us;
    else
        j["duration_us"] = nullptr;
    j["width"] = ok ? f.width : 0;
    j["height"] = ok ? f.height : 0;
    j["frame_rate_num"] = f.rate_num;
    j["frame_rate_den"] = f.rate_den;
    j["source_frame_rate"] = f.frame_rate;
    j["video_codec"] = ok ? codec_name(f.video_codec_id) : "";
    j["audio_codec"] = ok ? codec_name(f.audio_codec_id) : "";
    j["video_bit_rate"] = ok ? f.video_bit_rate : 0;
    j["audio_bit_rate"] = ok ? f.audio_bit_rate : 0;
    j["audio_sample_rate"] = ok ? f.sample_rate : 0;
    j["audio_channels"] = ok ? f.channels : 0;
    j["video_stream_index"] = f.video_stream_index;
    j["audio_stream_index"] = f.audio_stream_index;
    return j;
}

void print_human(const nlohmann::ordered_json& j) {
    for (const auto& [key, value] : j.items()) {
        // Strings print without JSON quotes; numbers, booleans and null print as their JSON text,
        // such as null or true.
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        std::printf("%-20s %s\n", key.c_str(), text.c_str());
    }
}

const CommandRegistrar registrar([](CLI::App& app, CliContext& ctx) {
    auto* cmd = app.add_subcommand("probe", "Print the media facts of each file");
    auto files = std::make_shared<std::vector<std::string>>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("FILE", *files, "Files to probe")->required();
    cmd->add_flag("--json", *json, "One JSON object per line per file");
    cmd->callback([files, json, &ctx] {
        // Anything but a regular file is refused before any is opened.
        bool refused = false;
        for (const auto& path : *files) {
            if (const std::string why = source_refusal(path); !why.empty()) {
                std::fprintf(stderr, "velmora-cli: %s\n", why.c_str());
                refused = true;
            }
        }
        if (refused) {
            ctx.exit_code = EXIT_REFUSED;
            return;
        }
        bool all_good = true;
        bool first = true;
        for (const auto& path : *files) {
            const auto facts = probe_facts(probe_media(path));
            if (!facts["has_duration"].get<bool>()) all_good = false;
            if (*json) {
                std::printf("%s\n", facts.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
            } else {
                if (!first) std::printf("\n");
                print_human(facts);
            }
            first = false;
        }
        std::fflush(stdout);
        ctx.exit_code = all_good ? EXIT_OK : EXIT_REFUSED;
    });
});

}  // namespace
