// velmora: the desktop program.
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <string>
#include <vector>

#include "app/platform_services.h"
#include "app/program_arguments.h"
#include "app/program_version.h"
#include "app/qt_platform.h"
#include "app/velmora_app.h"

namespace {

std::vector<std::string> arguments_of(const QStringList& list) {
    std::vector<std::string> arguments;
    for (qsizetype i = 1; i < list.size(); ++i) {
        arguments.push_back(list[i].toStdString());
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    // Questions that need no window are answered before Qt looks for a display, so
    // they work on a machine without one.
    std::vector<std::string> raw(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ProgramArguments early = read_program_arguments(raw, {});
    if (early.show_version) {
        std::printf("%s\n", version_text().c_str());
        return 0;
    }
    if (early.show_help) {
        std::printf("%s", usage_text().c_str());
        return 0;
    }
    // Without a display Qt would abort; say what to do instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "velmora: no display found (DISPLAY is not set); to run without a screen "
                     "use: xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(program_version());
    // Qt has taken its own options (-platform, -style ...) out of the list by now.
    const ProgramArguments given = read_program_arguments(
        arguments_of(QCoreApplication::arguments()), QDir::currentPath().toStdString());
    if (!given.unknown_option.empty()) {
        std::fprintf(stderr, "velmora: unknown option %s\n%s", given.unknown_option.c_str(),
                     usage_text().c_str());
        return 2;
    }
    CQtPlatform desktop;
    set_platform(&desktop);
    CVelmoraApp app;
    app.close_on_termination_signals = true;
    app.start_files = given.files;
    app.print_rows_and_quit = given.print_rows_and_quit;
    app.init_instance();
    return app.exit_instance();
}
