#include <cstdio>

#include "cli/command_registry.h"
#include "engine/media_job.h"

std::vector<CommandAdder>& command_adders() {
    static std::vector<CommandAdder> adders;
    return adders;
}

int main(int argc, char** argv) {
    CLI::App app{"velmora-cli: cut a range out of a video file or join video files"};
    CliContext ctx;
    app.add_flag("--verbose", ctx.verbose, "Show FFmpeg's own log on stderr");
    app.require_subcommand(1);
    for (auto& add : command_adders()) add(app, ctx);
    app.parse_complete_callback([&] { set_ffmpeg_log_verbose(ctx.verbose); });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : EXIT_USAGE;
    }
    return ctx.exit_code;
}
