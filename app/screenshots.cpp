// Saves a picture of the main window in each mode, as a person would see it.
// Run under the offscreen platform from the build folder:
//   QT_QPA_PLATFORM=offscreen ./velmora_screenshots OUTPUT_FOLDER
// It writes main_cut.png (the window as it opens) and main_merge.png (merge mode
// with a few rows in the list).
#include <QApplication>
#include <QDir>
#include <QTabBar>
#include <QTableWidget>
#include <cstdio>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/platform_services.h"
#include "app/qt_platform.h"
#include "controls/check_list_ctrl.h"
#include "jobs/file_rows.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    CQtPlatform desktop;
    set_platform(&desktop);
    CMainWindow window;
    window.show();
    QApplication::processEvents();
    bool ok = window.grab().save(out.filePath("main_cut.png"));

    static_cast<QTabBar*>(window.control(IDC_MODE_TAB))->setCurrentIndex(1);
    // Example rows, so that the list's columns and check boxes show: facts as adding such
    // files would have read them.
    auto* list = static_cast<CCheckListCtrl*>(window.control(IDC_FILE_LIST));
    struct Example {
        const char* path;
        int64_t duration_us;
        int width, height, rate_num, rate_den;
    };
    const Example examples[] = {
        {"/home/user/Videos/holiday part 1.mp4", 724480000, 1280, 720, 25, 1},
        {"/home/user/Videos/holiday part 2.mp4", 531120000, 1280, 720, 25, 1},
        {"/home/user/Videos/interview.mkv", 1870000000, 1920, 1080, 30000, 1001},
    };
    for (const Example& e : examples) {
        MediaFacts facts;
        facts.path = e.path;
        facts.result = PROBE_OK;
        facts.has_duration = true;
        facts.duration_us = e.duration_us;
        facts.width = e.width;
        facts.height = e.height;
        facts.rate_num = e.rate_num;
        facts.rate_den = e.rate_den;
        insert_file_row(list, list->rowCount(), facts, "");
    }
    list->item(2, 0)->setCheckState(Qt::Unchecked);
    QApplication::processEvents();
    ok &= window.grab().save(out.filePath("main_merge.png"));
    return ok ? 0 : 1;
}
