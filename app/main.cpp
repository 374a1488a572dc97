// velmora: the desktop program.
#include <QApplication>
#include <cstdio>

#include "app/platform_services.h"
#include "app/qt_platform.h"
#include "app/velmora_app.h"

int main(int argc, char** argv) {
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
    CQtPlatform desktop;
    set_platform(&desktop);
    CVelmoraApp app;
    app.close_on_termination_signals = true;
    app.init_instance();
    return app.exit_instance();
}
