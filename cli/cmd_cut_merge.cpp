// velmora-cli cut and merge: the launchers' job set-up without a window, the worker on
// its own thread, and the progress dialog's polling as a line on the terminal.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_registry.h"
#include "engine/conversion_worker.h"
#include "engine/media_job.h"
#include "engine/merge_check.h"
#include "jobs/output_naming.h"
#include "jobs/output_profiles.h"
#include "preview/time_text.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void on_interrupt(int) {
    interrupted = 1;
}

constexpr auto POLL_PERIOD = std::chrono::milliseconds(200);

// The re-encoding profile as the settings dialogs' lists give it; empty texts keep the
// dialog's default.
struct ReencodeOptions {
    bool reencode = false;
    std::string preset, video_rate, size, frame_rate, audio_rate, sample_rate, channels;
};

struct JobOptions {
    std::vector<std::string> files;
    ReencodeOptions profile;
    std::string start_text = "00:00:00.000";
    std::string end_text;  // empty: the file's whole length
    std::string out_dir;
    std::string name;
    bool name_given = false;
};

// The cut dialog's first frame-rate entry (keep the source's rate) as the CLI spells it.
const std::string KEEP_SOURCE_RATE_TEXT = "source";

// The profile of a job and the extension its output takes.
struct JobProfile {
    OutputSettings settings;
    std::string extension;  // empty: the source's own (direct method)
};

std::string join_texts(const std::vector<std::string>& texts) {
    std::string joined;
    for (const auto& t : texts) joined += (joined.empty() ? "\"" : ", \"") + t + "\"";
    return joined;
}

// Takes `given` when the list offers it; otherwise the reason, naming what it offers.
std::string pick_entry(const char* option, const std::string& given, const ValueList& list,
                       std::string& into) {
    if (given.empty()) return {};
    if (find_list_entry(list, given) < 0)
        return std::string(option) + " must be one of " + join_texts(list.entries);
    into = given;
    return {};
}

// Turns the options into the profile the settings dialog would store, through the same
// parsers; a refusal text when an option names something the dialog does not offer.
std::string choose_profile(const ReencodeOptions& o, JobLauncher launcher, JobProfile& profile) {
    if (!o.reencode) {
        for (const std::string* given : {&o.preset, &o.video_rate, &o.size, &o.frame_rate,
                                         &o.audio_rate, &o.sample_rate, &o.channels})
            if (!given->empty()) return "the output profile options need --reencode";
        profile.settings.direct_method = true;
        return {};
    }
    OutputChoices c = default_output_choices(launcher, KEEP_SOURCE_RATE_TEXT);
    c.direct_method = false;
    if (!o.preset.empty()) {
        const ValueList presets = format_list();
        std::vector<std::string> numbers;
        for (size_t i = 0; i < presets.entries.size(); ++i) numbers.push_back(std::to_string(i));
        const auto it = std::find(numbers.begin(), numbers.end(), o.preset);
        if (it == numbers.end()) return "--preset must be one of " + join_texts(numbers);
        c.preset_index = static_cast<int>(it - numbers.begin());
    }
    std::string refusal;
    if (refusal.empty())
        refusal =
            pick_entry("--video-rate", o.video_rate, video_rate_list(launcher), c.video_rate_text);
    if (refusal.empty())
        refusal = pick_entry("--size", o.size, picture_size_list(launcher), c.size_text);
    if (refusal.empty())
        refusal = pick_entry("--frame-rate", o.frame_rate,
                             frame_rate_list(launcher, KEEP_SOURCE_RATE_TEXT), c.frame_rate_text);
    if (refusal.empty())
        refusal =
            pick_entry("--audio-rate", o.audio_rate, audio_rate_list(launcher), c.audio_rate_text);
    if (refusal.empty())
        refusal = pick_entry("--sample-rate", o.sample_rate, sample_rate_list(launcher),
                             c.sample_rate_text);
    if (!refusal.empty()) return refusal;
    if (!o.channels.empty()) {
        // A cut always asks for two channels; the merge dialog lists mono and stereo.
        if (launcher == JobLauncher::CUT) return "--channels is a merge option";
        if (o.channels != "1" && o.channels != "2") return "--channels must be one of \"1\", \"2\"";
        c.channel_count = o.channels == "1" ? 1 : 2;
    }
    profile.settings = launcher == JobLauncher::MERGE ? default_merge_settings() : OutputSettings{};
    store_output_choices(c, profile.settings);
    profile.extension = extension_from_label(format_list().entries[c.preset_index]);
    return {};
}

int refuse(const std::string& reason) {
    std::fprintf(stderr, "velmora-cli: %s\n", reason.c_str());
    return EXIT_REFUSED;
}

// Probes a file as the file list does when it is added; empty text when it will do.
std::string probe_refusal(MediaJob& job, const std::string& path, bool needs_extension) {
    job.probe_path = path;
    const int32_t result = probe_input(&job);
    if (result != PROBE_OK) return "cannot read " + path + " (" + probe_result_name(result) + ")";
    if (job.range_start_us < 0 || job.range_end_us < 0)
        return "cannot read " + path + " (no duration)";
    if (job.video_stream_index < 0) return path + " has no video stream";
    if (needs_extension && !has_file_extension(path))
        return path + " has no extension to name the output by";
    return {};
}

std::string folder_refusal(const std::string& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return "output folder " + dir + " does not exist";
    return {};
}

void show_progress(const MediaJob& job, int file_count) {
    const int percent = std::max(0, static_cast<int>(job.percent));
    const int file = std::min(std::max(0, static_cast<int>(job.current_file)), file_count - 1);
    constexpr int WIDTH = 30;
    const int filled = percent * WIDTH / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%  file %d of %d", std::string(filled, '#').c_str(),
                 std::string(WIDTH - filled, '.').c_str(), percent, file + 1, file_count);
    std::fflush(stderr);
}

// Starts the worker, polls it like the progress dialog does, and turns Ctrl-C into a
// stop request. Returns true when the run was interrupted.
bool run_job(MediaJob& job) {
    const bool terminal = isatty(STDERR_FILENO) != 0;
    interrupted = 0;
    struct sigaction action = {}, previous = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);

    job.current_file = -1;
    job.stop_requested = 0;
    job.percent = 0;
    std::thread worker = start_conversion_worker(&job);
    while (job.current_file < job.file_count) {
        if (interrupted) job.stop_requested = 1;
        if (terminal) show_progress(job, job.file_count);
        std::this_thread::sleep_for(POLL_PERIOD);
    }
    worker.join();
    if (terminal) {
        show_progress(job, job.file_count);
        std::fprintf(stderr, "\n");
    }
    sigaction(SIGINT, &previous, nullptr);
    return interrupted != 0 || job.stop_requested;
}

int finish(MediaJob& job, bool was_interrupted, bool per_file_lines) {
    bool all_done = true;
    for (int i = 0; i < job.file_count; ++i) {
        const uint8_t s = job.file_status[i];
        if (s != FILE_DONE) all_done = false;
        if (per_file_lines)
            std::fprintf(stderr, "file %d of %d %s: %s\n", i + 1, job.file_count,
                         s == FILE_DONE     ? "done"
                         : s == FILE_FAILED ? "failed"
                                            : "not done",
                         job.input_paths[i].c_str());
    }
    const std::string& out = job.output_paths[0];
    std::error_code ec;
    if (std::filesystem::exists(out, ec)) std::printf("%s\n", out.c_str());
    std::fflush(stdout);
    if (was_interrupted) {
        std::fprintf(stderr, "velmora-cli: stopped\n");
        return EXIT_INTERRUPTED;
    }
    if (!all_done) std::fprintf(stderr, "velmora-cli: the job failed\n");
    return all_done ? EXIT_OK : EXIT_FAILED;
}

int run_cut(const JobOptions& o) {
    auto job = std::make_unique<MediaJob>();
    init_media_job(job.get());
    const std::string& source = o.files[0];
    JobProfile profile;
    if (auto r = choose_profile(o.profile, JobLauncher::CUT, profile); !r.empty()) return refuse(r);
    const bool direct = profile.settings.direct_method;
    if (auto r = probe_refusal(*job, source, direct); !r.empty()) return refuse(r);
    if (auto r = folder_refusal(o.out_dir); !r.empty()) return refuse(r);

    const int64_t start_ms = parse_time_text(o.start_text);
    const int64_t end_ms =
        o.end_text.empty() ? job->duration_us / 1000 : parse_time_text(o.end_text);
    if (end_ms <= start_ms)
        return refuse("the end (" + format_time_text(static_cast<int32_t>(end_ms)) +
                      ") must lie after the start (" +
                      format_time_text(static_cast<int32_t>(start_ms)) + ")");

    job->listed_file_count = 0;
    job->file_count = 1;
    job->input_paths = make_path_slots(1);
    job->output_paths = make_path_slots(1);
    job->input_paths[0] = source;
    job->range_start_s[0] = static_cast<double>(start_ms) / 1000.0;
    job->range_end_s[0] = static_cast<double>(end_ms) / 1000.0;
    job->range_length_s[0] = job->range_end_s[0] - job->range_start_s[0];
    const std::string name = clean_output_name(o.name_given ? o.name : source_base_name(source));
    job->output_paths[0] = unique_output_path(
        compose_output_path(o.out_dir, name, direct ? file_extension(source) : profile.extension));
    apply_output_settings(profile.settings, *job, JobLauncher::CUT);
    job->merge_mode = 0;
    const bool stopped = run_job(*job);
    return finish(*job, stopped, false);
}

int run_merge(const JobOptions& o) {
    if (o.files.size() > static_cast<size_t>(MAX_JOB_FILES))
        return refuse("a merge takes at most " + std::to_string(MAX_JOB_FILES) + " files");
    auto job = std::make_unique<MediaJob>();
    init_media_job(job.get());
    JobProfile profile;
    if (auto r = choose_profile(o.profile, JobLauncher::MERGE, profile); !r.empty())
        return refuse(r);
    const bool direct = profile.settings.direct_method;
    std::vector<int64_t> lengths_ms;
    for (const auto& path : o.files) {
        if (auto r = probe_refusal(*job, path, direct); !r.empty()) return refuse(r);
        lengths_ms.push_back(job->duration_us / 1000);
    }
    if (auto r = folder_refusal(o.out_dir); !r.empty()) return refuse(r);
    // Re-encoding turns every file into the one profile: only a copy needs alike files.
    const MergeCheck check = direct ? direct_merge_compatible(o.files) : MergeCheck{};
    if (!check.compatible) {
        if (check.field == "unreadable") return refuse("cannot read " + o.files[check.index]);
        return refuse("cannot merge directly: " + check.field + " differs between " +
                      o.files[check.index - 1] + " (" + check.first_value + ") and " +
                      o.files[check.index] + " (" + check.second_value + ")");
    }

    const int n = static_cast<int>(o.files.size());
    job->listed_file_count = n;
    job->file_count = n;
    job->input_paths = make_path_slots(n);
    job->output_paths = make_path_slots(n);
    job->merge_total_s = 0;
    const std::string name = clean_output_name(o.name_given ? o.name : "merged");
    // Nothing is written while the job is set up, so every slot names the same free path.
    const std::string output = unique_output_path(compose_output_path(
        o.out_dir, name, direct ? file_extension(o.files[0]) : profile.extension));
    for (int j = 0; j < n; ++j) {
        job->input_paths[j] = o.files[j];
        job->merge_total_s =
            add_merge_length(job->merge_total_s, static_cast<int32_t>(lengths_ms[j]));
        job->output_paths[j] = output;
    }
    apply_output_settings(profile.settings, *job, JobLauncher::MERGE);
    job->merge_mode = 1;
    const bool stopped = run_job(*job);
    return finish(*job, stopped, true);
}

void add_common_options(CLI::App* cmd, JobOptions& o, JobLauncher launcher) {
    cmd->add_option("--out-dir", o.out_dir, "Folder for the output file")->required();
    cmd->add_option("--name", o.name,
                    "Output name without extension (characters / \\ : * ? < > | @ are dropped)");
    const bool cut = launcher == JobLauncher::CUT;
    ReencodeOptions& p = o.profile;
    cmd->add_flag("--reencode", p.reencode, "Re-encode into an output profile instead of copying");
    cmd->add_option("--preset", p.preset,
                    "Output format 0-6: MP4 (MPEG4 AAC), MP4 (H264 AAC), AVI, FLV, WMV, MOV, MKV "
                    "(default 0)");
    cmd->add_option("--video-rate", p.video_rate, "Video bit rate, e.g. \"3000 kbps\" (default)");
    cmd->add_option("--size", p.size, "Picture size, e.g. \"640*480\" (default \"320*240\")");
    cmd->add_option("--frame-rate", p.frame_rate,
                    cut ? "Frame rate, e.g. \"25.0 fps\", or \"source\" (default) to keep it"
                        : "Frame rate, e.g. \"25.0 fps\" (default \"29.97 fps\")");
    cmd->add_option("--audio-rate", p.audio_rate,
                    cut ? "Audio bit rate, e.g. \"128 kbps\" (default)"
                        : "Audio bit rate, e.g. \"192 kbps\" (default)");
    cmd->add_option("--sample-rate", p.sample_rate, "Sample rate, e.g. \"44100 Hz\" (default)");
    if (!cut) cmd->add_option("--channels", p.channels, "Audio channels 1 or 2 (default 2)");
}

const CommandRegistrar cut_registrar([](CLI::App& app, CliContext& ctx) {
    auto* cmd = app.add_subcommand(
        "cut", "Cut a time range out of a video file by stream copy, or re-encoded (--reencode)");
    auto o = std::make_shared<JobOptions>();
    o->files.resize(1);
    cmd->add_option("FILE", o->files[0], "Source video file")->required();
    cmd->add_option("--start", o->start_text, "Start as a time text HH:MM:SS.mmm (default 0)");
    cmd->add_option("--end", o->end_text, "End as a time text HH:MM:SS.mmm (default: the end)");
    add_common_options(cmd, *o, JobLauncher::CUT);
    cmd->callback([o, cmd, &ctx] {
        o->name_given = cmd->count("--name") > 0;
        ctx.exit_code = run_cut(*o);
    });
});

const CommandRegistrar merge_registrar([](CLI::App& app, CliContext& ctx) {
    auto* cmd = app.add_subcommand(
        "merge", "Join video files in the given order by stream copy, or re-encoded (--reencode)");
    auto o = std::make_shared<JobOptions>();
    cmd->add_option("FILE", o->files, "Video files, at least two")->required()->expected(2, -1);
    add_common_options(cmd, *o, JobLauncher::MERGE);
    cmd->callback([o, cmd, &ctx] {
        o->name_given = cmd->count("--name") > 0;
        ctx.exit_code = run_merge(*o);
    });
});

}  // namespace
