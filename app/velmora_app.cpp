#include "app/velmora_app.h"

#include <QTabBar>
#include <QTimer>
#include <cstdio>

#include "app/app_paths.h"
#include "app/control_ids.h"
#include "app/localisation.h"
#include "app/main_window.h"
#include "app/qt_platform.h"
#include "app/termination_signals.h"
#include "app/text_keys.h"

namespace {

// What a test of an installed program needs to see that the start files arrived and
// that the shipped files were found where the installation put them.
void print_window_contents(const CMainWindow& window) {
    const auto* tabs = qobject_cast<const QTabBar*>(window.control(IDC_MODE_TAB));
    std::printf("mode: %s\n", window.merge_mode() ? "merge" : "cut");
    std::printf("tabs: %s|%s\n", qPrintable(tabs->tabText(0)), qPrintable(tabs->tabText(1)));
    std::printf("help: %s\n",
                qPrintable(shell_url(main_texts.get(APP_HELP_URL), data_dir()).toLocalFile()));
    std::printf("settings: %s\n", settings_path().c_str());
    if (!window.merge_mode()) {
        std::printf("cut source: %s\n", window.cut_source_path.c_str());
    }
    int row = 0;
    for (const std::string& path : window.listed_files()) {
        std::printf("row %d: %s\n", ++row, path.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

bool CVelmoraApp::init_instance() {
    prepare_settings_file();
    {
        CMainWindow window;
        main_window = &window;
        if (close_on_termination_signals) {
            ::close_on_termination_signals(&window);
        }
        if (!start_files.empty() || print_rows_and_quit) {
            // Once the window shows: the files are added as a drop would add them.
            QTimer::singleShot(0, &window, [this, &window] {
                window.add_start_files(start_files);
                if (print_rows_and_quit) {
                    print_window_contents(window);
                    window.close();
                }
            });
        }
        window.exec();
        main_window = nullptr;
    }
    return false;
}

int CVelmoraApp::exit_instance() {
    return 0;
}
