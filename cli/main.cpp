#include <csignal>
#include <cstdio>

#include "app/program_version.h"
#include "cli/command_registry.h"
#include "engine/media_probe.h"

std::vector<CommandAdder>& command_adders() {
    static std::vector<CommandAdder> adders;
    return adders;
}

int main(int argc, char** argv) {
    CLI::App app{"velmora-cli: cut a range out of a video file or join video files"};
    CliContext ctx;
    set_ffmpeg_log_verbose(false);
    // Past a file size limit a write fails with its reason (and the job removes its
    // output) instead of the signal ending the program with a temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // The main options may also follow the subcommand ("probe --verbose FILE").
    app.fallthrough();
    // A flag callback runs while the options are read, before any subcommand's work.
    app.add_flag_callback(
        "--verbose",
        [&ctx] {
            ctx.verbose = true;
            set_ffmpeg_log_verbose(true);
        },
        "Show FFmpeg's own log on stderr");
    app.set_version_flag("--version", std::string("velmora-cli ") + program_version(),
                         "Print the version and exit");
    app.require_subcommand(1);
    for (auto& add : command_adders()) add(app, ctx);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : EXIT_USAGE;
    }
    return ctx.exit_code;
}
