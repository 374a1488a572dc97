#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/command_registry.h"
#include "engine/media_job.h"

namespace {

std::string codec_name(int32_t id) {
    return id == 0 ? "" : avcodec_get_name(AVCodecID(id));
}

nlohmann::ordered_json probe_facts(const std::string& path, int32_t result, const MediaJob& job) {
    const bool ok = result == PROBE_OK;
    nlohmann::ordered_json j;
    j["path"] = path;
    j["result"] = result;
    j["result_name"] = probe_result_name(result);
    j["has_duration"] = ok && job.range_start_us >= 0 && job.range_end_us >= 0;
    j["duration_us"] = ok ? job.duration_us : 0;
    j["width"] = ok ? job.source_width : 0;
    j["height"] = ok ? job.source_height : 0;
    const bool video = ok && job.video_stream_index >= 0;
    j["frame_rate_num"] = video ? job.source_rate_num : 0;
    j["frame_rate_den"] = video ? job.source_rate_den : 0;
    j["source_frame_rate"] = video ? job.source_frame_rate : 0.0;
    j["video_codec"] = ok ? codec_name(job.video_codec_id) : "";
    j["audio_codec"] = ok ? codec_name(job.audio_codec_id) : "";
    j["video_bit_rate"] = ok ? job.video_bit_rate : 0;
    j["audio_bit_rate"] = ok ? job.audio_bit_rate : 0;
    j["audio_sample_rate"] = ok ? job.audio_sample_rate : 0;
    j["audio_channels"] = ok ? job.audio_channels : 0;
    j["video_stream_index"] = job.video_stream_index;
    j["audio_stream_index"] = job.audio_stream_index;
    return j;
}

void print_human(const nlohmann::ordered_json& j) {
    for (const auto& [key, value] : j.items()) {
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
        auto job = std::make_unique<MediaJob>();
        init_media_job(job.get());
        bool all_good = true;
        bool first = true;
        for (const auto& path : *files) {
            job->probe_path = path;
            const int32_t result = probe_input(job.get());
            const auto facts = probe_facts(path, result, *job);
            if (!facts["has_duration"].get<bool>()) all_good = false;
            if (*json) {
                std::printf("%s\n", facts.dump().c_str());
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
