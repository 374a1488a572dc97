// velmora-cli cut and merge: the options become a request through the same builder the
// window uses; the runner's events draw the progress line on the terminal.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_paths.h"
#include "cli/cli_time.h"
#include "cli/command_registry.h"
#include "engine/job_runner.h"
#include "jobs/job_request_builder.h"
#include "jobs/output_naming.h"
#include "preview/time_text.h"

namespace {

// Written only by on_interrupt and read after the run by finish. Being volatile sig_atomic_t makes
// the handler's store well defined.
volatile std::sig_atomic_t interrupted = 0;

// The re-encoding profile as the settings dialogs' lists give it; empty texts keep the
// dialog's default.
struct ReencodeOptions {
    bool reencode = false;
    // An empty text means the option was not given, so choose_profile leaves the default in place.
    std::string preset, video_rate, size, frame_rate, audio_rate, sample_rate, channels;
};

// The CLI options are bound to these fields by reference. The subcommand callback then reads them
// once parsing is done, so one instance has to outlive the registrar lambda.
struct JobOptions {
    std::vector<std::string> files;
    ReencodeOptions profile;
    std::string start_text;
    std::string end_text;
    bool start_given = false;  // else the start of the file
    bool end_given = false;    // else the end of the file
    std::string out_dir;
    std::string name;
    bool name_given = false;
};

// The cut dialog's first frame-rate entry (keep the source's rate) as the CLI spells it.
const std::string KEEP_SOURCE_RATE_TEXT = "source";

// Quotes each text and separates them with commas, e.g. {"0", "1"} gives "0", "1" with each number
// in double quotes.
std::string join_texts(const std::vector<std::string>& texts) {
    std::string joined;
    for (const auto& t : texts) joined += (joined.empty() ? "\"" : ", \"") + t + "\"";
    return joined;
}

// The options as the settings dialogs' choices: empty options keep the dialog's default.
// Whether each value is one the lists offer is the request builder's check.
std::string choose_profile(const ReencodeOptions& o, JobLauncher launcher, OutputChoices& choices) {
    // Starts from the launcher's defaults on every call, so only the given options change
    // anything. A non-empty return is a refusal text.
    choices = default_output_choices(launcher, KEEP_SOURCE_RATE_TEXT);
    if (!o.reencode) {
        for (const std::string* given : {&o.preset, &o.video_rate, &o.size, &o.frame_rate,
                                         &o.audio_rate, &o.sample_rate, &o.channels})
            if (!given->empty()) return "the output profile options need --reencode";
        choices.direct_method = true;
        return {};
    }
    choices.direct_method = false;
    // The preset has to match a decimal index exactly as text, so "00", "+1" or " 1" are refused
    // even though they read as numbers.
    if (!o.preset.empty()) {
        std::vector<std::string> numbers;
        for (int i = 0; i < OUTPUT_PRESET_COUNT; ++i) numbers.push_back(std::to_string(i));
        const auto it = std::find(numbers.begin(), numbers.end(), o.preset);
        if (it == numbers.end()) return "--preset must be one of " + join_texts(numbers);
        choices.preset_index = static_cast<int>(it - numbers.begin());
    }
    const std::pair<const std::string*, std::string*> texts[] = {
        {&o.video_rate, &choices.video_rate_text},   {&o.size, &choices.size_text},
        {&o.frame_rate, &choices.frame_rate_text},   {&o.audio_rate, &choices.audio_rate_text},
        {&o.sample_rate, &choices.sample_rate_text},
    };
    for (const auto& [given, into] : texts)
        if (!given->empty()) *into = *given;
    if (!o.channels.empty()) {
        if (launcher == JobLauncher::CUT) return "--channels is a merge option";
        // Any text other than "1" or "2" is stored as 0.
        choices.channel_count = o.channels == "1" ? 1 : o.channels == "2" ? 2 : 0;
    }
    return {};
}

// Maps a profile field back to the flag the user typed, for refusal texts. The return after the
// switch covers values outside the enum.
const char* option_of(ProfileField field) {
    switch (field) {
        case ProfileField::PRESET:
            return "--preset";
        case ProfileField::VIDEO_RATE:
            return "--video-rate";
        case ProfileField::SIZE:
            return "--size";
        case ProfileField::FRAME_RATE:
            return "--frame-rate";
        case ProfileField::AUDIO_RATE:
            return "--audio-rate";
        case ProfileField::SAMPLE_RATE:
            return "--sample-rate";
        case ProfileField::CHANNELS:
            return "--channels";
    }
    return "--preset";
}

// The builder's refusal in the CLI's words.
std::string refusal_text(const RequestCheck& c) {
    switch (c.refusal) {
        case RequestRefusal::NONE:
            return {};
        case RequestRefusal::NO_INPUT:
            return "no source file given";
        case RequestRefusal::TOO_FEW_FILES:
            return "a merge takes at least two files";
        case RequestRefusal::TOO_MANY_FILES:
            return "a merge takes at most " + std::to_string(MAX_REQUEST_FILES) + " files";
        case RequestRefusal::UNREADABLE:
            // A source that probed fine but failed the merge check is named with no reason in
            // brackets. Otherwise the probe's failure name is given, or "no duration" when the
            // probe succeeded.
            if (c.probe_result == PROBE_OK && !c.merge.compatible) return "cannot read " + c.path;
            return "cannot read " + c.path + " (" +
                   (c.probe_result == PROBE_OK ? std::string("no duration")
                                               : probe_result_name(c.probe_result)) +
                   ")";
        case RequestRefusal::NO_VIDEO:
            return c.path + " has no video stream";
        case RequestRefusal::EMPTY_RANGE:
            // The int32 cast holds for typed times, since CLI_TIME_MAX_MS is 359999999, well under
            // 2147483647.
            return "the end (" + format_time_text(static_cast<int32_t>(c.end_ms)) +
                   ") must lie after the start (" +
                   format_time_text(static_cast<int32_t>(c.start_ms)) + ")";
        case RequestRefusal::START_PAST_END:
            return "the start (" + format_time_text(static_cast<int32_t>(c.start_ms)) +
                   ") must lie before the end of " + c.path + " (" +
                   format_time_text(static_cast<int32_t>(c.duration_ms)) + ")";
        case RequestRefusal::FOLDER_MISSING:
            return "output folder " + c.path + " does not exist";
        case RequestRefusal::FOLDER_NOT_WRITABLE:
            return "output folder " + c.path + " cannot be written";
        case RequestRefusal::PROFILE_VALUE: {
            std::vector<std::string> offered = c.offered;
            // The CLI names presets by number and the kept source rate by a word.
            if (c.field == ProfileField::PRESET) {
                // The builder offers the dialog's preset entries, but the CLI takes their indices,
                // so the list is rebuilt as "0" up to OUTPUT_PRESET_COUNT-1.
                offered.clear();
                for (int i = 0; i < OUTPUT_PRESET_COUNT; ++i) offered.push_back(std::to_string(i));
            }
            return std::string(option_of(c.field)) + " must be one of " + join_texts(offered);
        }
        case RequestRefusal::MERGE_INCOMPATIBLE: {
            const MergeCheck& m = c.merge;
            // There are two forms: a difference inside the decoder setup names the part and
            // element, and any other difference names the field.
            if (m.decoding_setup)
                return "cannot merge directly: " + c.earlier_path + " and " + c.path +
                       " differ in the " + parameter_part_name(m.part) + ": " + m.element + " (" +
                       m.first_value + " / " + m.second_value + ")";
            return "cannot merge directly: " + m.field + " differs between " + c.earlier_path +
                   " (" + m.first_value + ") and " + c.path + " (" + m.second_value + ")";
        }
    }
    return "refused";
}

// Every check made before the job runs ends here, so all of them share EXIT_REFUSED.
int refuse(const std::string& reason) {
    std::fprintf(stderr, "velmora-cli: %s\n", reason.c_str());
    return EXIT_REFUSED;
}

// A time option's milliseconds, `if_absent` when it was not given; a refusal text when
// its text is not a time (an empty one neither).
std::string read_time_option(const char* option, bool given, const std::string& text,
                             int64_t if_absent, int64_t& ms) {
    // A given but empty text still goes to read_cli_time and is refused, which is why the caller
    // tracks "given" apart from the text.
    if (!given) {
        ms = if_absent;
        return {};
    }
    const auto read = read_cli_time(text);
    if (!read) return std::string(option) + " '" + text + "' is not a time: use " + CLI_TIME_FORMS;
    ms = *read;
    return {};
}

// The first source that is not a regular file, in words; empty when all are.
std::string sources_refusal(const std::vector<std::string>& files) {
    for (const auto& f : files)
        if (std::string why = source_refusal(f); !why.empty()) return why;
    return {};
}

// At 45%, 45 * 30 / 100 = 13 '#' and 17 '.' are drawn. The leading \r redraws the same terminal
// line. The file index is zero-based and shown plus one.
void show_progress(int percent, int file, int file_count) {
    percent = std::clamp(percent, 0, 100);
    constexpr int WIDTH = 30;
    const int filled = percent * WIDTH / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%  file %d of %d", std::string(filled, '#').c_str(),
                 std::string(WIDTH - filled, '.').c_str(), percent, file + 1, file_count);
    std::fflush(stderr);
}

// Wakes the waiting main thread: from the signal handler (Ctrl-C) and from the runner's
// job_finished. A pipe is what a signal handler may safely write to.
int wake_pipe[2] = {-1, -1};

// Only sets the flag and writes one byte, both allowed inside a signal handler. The main thread's
// read loop does the actual stop.
extern "C" void on_interrupt(int) {
    interrupted = 1;
    const char byte = 'i';
    [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
}

// Runs the request on a runner, draws the progress line from its events and turns Ctrl-C
// into a stop. Returns the job's result.
JobResult run_job(const JobRequest& request) {
    // The \r progress line is drawn only when stderr is a terminal, so redirected output gets no
    // progress lines.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const int file_count = static_cast<int>(request.inputs.size());
    interrupted = 0;
    // If the pipe cannot be made, both ends become -1. The wait loop below then ends at once and
    // relies on runner.wait(); Ctrl-C then only sets the flag.
    if (pipe2(wake_pipe, O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    struct sigaction action = {}, previous = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // The previous SIGINT action is kept so it can be restored after the job.
    sigaction(SIGINT, &action, &previous);

    JobEvents events;
    if (terminal) {
        events.file_started = [file_count](int index) { show_progress(0, index, file_count); };
        events.progress = [file_count](const JobProgress& p) {
            show_progress(p.percent, p.index, file_count);
        };
    }
    // Runs on the runner's side when the job ends and wakes the read loop with an 'f' byte.
    events.job_finished = [](const JobResult&) {
        const char byte = 'f';
        [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
    };
    CJobRunner runner;
    runner.start(request, events);
    // A read cut short by a signal is retried. End of file or an error stops the wait. An 'i' asks
    // the runner to stop, and the loop keeps waiting for its 'f'.
    for (bool finished = wake_pipe[0] < 0; !finished;) {
        char byte = 0;
        const ssize_t n = read(wake_pipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || byte == 'f') finished = true;
        if (byte == 'i') runner.stop();
    }
    // The pipe is closed only after wait returns. last_result is read only then too.
    runner.wait();
    if (terminal) std::fprintf(stderr, "\n");
    sigaction(SIGINT, &previous, nullptr);
    // Resetting to -1 leaves the globals ready for a later call of run_job.
    for (int& fd : wake_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    return runner.last_result();
}

// Per-file lines are printed for merges; for cuts only a failure is listed. The output path goes
// to stdout only when the file exists, so stdout carries the path alone. A stop is checked first,
// so it wins over a failure.
int finish(const JobRequest& request, const JobResult& result, bool per_file_lines) {
    const int n = static_cast<int>(result.files.size());
    for (const FileOutcome& f : result.files) {
        const bool failed = f.status == FileStatus::FAILED;
        if (per_file_lines || failed)
            std::fprintf(stderr, "file %d of %d %s: %s%s\n", f.index + 1, n,
                         f.status == FileStatus::DONE ? "done"
                         : failed                     ? "failed"
                                                      : "not done",
                         request.inputs[f.index].path.c_str(),
                         failed ? (" (" + f.reason.text() + ")").c_str() : "");
    }
    std::error_code ec;
    const bool written = std::filesystem::exists(result.output_path, ec);
    if (written) std::printf("%s\n", result.output_path.c_str());
    std::fflush(stdout);
    if (interrupted || result.stopped) {
        std::fprintf(stderr, "velmora-cli: stopped\n");
        return EXIT_INTERRUPTED;
    }
    // Done files whose output could not be finished (its trailer failed) are no output.
    if (result.all_done() && !written) {
        std::fprintf(stderr, "velmora-cli: the output could not be finished\n");
        return EXIT_FAILED;
    }
    if (!result.all_done()) std::fprintf(stderr, "velmora-cli: the job failed\n");
    return result.all_done() ? EXIT_OK : EXIT_FAILED;
}

// Time texts, then profile, then source kinds are checked before the builder probes anything. A
// missing start is 0 and a missing end is passed as -1.
int run_cut(const JobOptions& o) {
    CutAsk ask;
    ask.source = o.files[0];
    if (auto r = read_time_option("--start", o.start_given, o.start_text, 0, ask.start_ms);
        !r.empty())
        return refuse(r);
    if (auto r = read_time_option("--end", o.end_given, o.end_text, -1, ask.end_ms); !r.empty())
        return refuse(r);
    if (auto r = choose_profile(o.profile, JobLauncher::CUT, ask.choices); !r.empty())
        return refuse(r);
    if (auto r = sources_refusal(o.files); !r.empty()) return refuse(r);
    ask.keep_source_text = KEEP_SOURCE_RATE_TEXT;
    ask.folder = o.out_dir;
    // Without --name the cut is named after the source's base name; merges default to "merged".
    ask.name = o.name_given ? o.name : source_base_name(ask.source);
    const BuiltRequest built = build_cut_request(ask);
    if (!built.ok()) return refuse(refusal_text(built.check));
    return finish(built.request, run_job(built.request), false);
}

int run_merge(const JobOptions& o) {
    MergeAsk ask;
    ask.sources = o.files;
    if (auto r = choose_profile(o.profile, JobLauncher::MERGE, ask.choices); !r.empty())
        return refuse(r);
    if (auto r = sources_refusal(o.files); !r.empty()) return refuse(r);
    ask.folder = o.out_dir;
    ask.name = o.name_given ? o.name : "merged";
    const BuiltRequest built = build_merge_request(ask);
    if (!built.ok()) return refuse(refusal_text(built.check));
    return finish(built.request, run_job(built.request), true);
}

// --out-dir is required for both commands, and --channels is registered only for merge.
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

// Runs at static initialization and registers the subcommand. The shared JobOptions is captured by
// both the bound options and the callback.
const CommandRegistrar cut_registrar([](CLI::App& app, CliContext& ctx) {
    auto* cmd = app.add_subcommand(
        "cut", "Cut a time range out of a video file by stream copy, or re-encoded (--reencode)");
    auto o = std::make_shared<JobOptions>();
    // FILE binds to files[0], so the vector must hold one element before add_option takes its
    // address.
    o->files.resize(1);
    cmd->add_option("FILE", o->files[0], "Source video file")->required();
    cmd->add_option("--start", o->start_text,
                    "Start as HH:MM:SS.mmm, MM:SS.mmm or SS.mmm (default: the start)");
    cmd->add_option("--end", o->end_text,
                    "End as HH:MM:SS.mmm, MM:SS.mmm or SS.mmm (default: the end)");
    add_common_options(cmd, *o, JobLauncher::CUT);
    cmd->callback([o, cmd, &ctx] {
        // count() tells an absent option from one given with an empty value. Only this distinction
        // makes "--start ''" a refusal instead of the file's start.
        o->name_given = cmd->count("--name") > 0;
        o->start_given = cmd->count("--start") > 0;
        o->end_given = cmd->count("--end") > 0;
        ctx.exit_code = run_cut(*o);
    });
});

const CommandRegistrar merge_registrar([](CLI::App& app, CliContext& ctx) {
    auto* cmd = app.add_subcommand(
        "merge", "Join video files in the given order by stream copy, or re-encoded (--reencode)");
    auto o = std::make_shared<JobOptions>();
    // expected(2, -1) takes two or more files with no upper bound here. The builder's
    // MAX_REQUEST_FILES check sets the upper limit.
    cmd->add_option("FILE", o->files, "Video files, at least two")->required()->expected(2, -1);
    add_common_options(cmd, *o, JobLauncher::MERGE);
    cmd->callback([o, cmd, &ctx] {
        o->name_given = cmd->count("--name") > 0;
        ctx.exit_code = run_merge(*o);
    });
});

}  // namespace
