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
#include "app/platform_services.h"
#include "app/qt_platform.h"
#include "app/velmora_dlg.h"
#include "controls/check_list_ctrl.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    CQtPlatform desktop;
    set_platform(&desktop);
    CVelmoraDlg window;
    window.show();
    QApplication::processEvents();
    bool ok = window.grab().save(out.filePath("main_cut.png"));

    static_cast<QTabBar*>(window.control(IDC_MODE_TAB))->setCurrentIndex(1);
    // Example rows, so that the list's columns and check boxes show.
    auto* list = static_cast<CCheckListCtrl*>(window.control(IDC_FILE_LIST));
    const char* rows[][6] = {
        {"/home/user/Videos/holiday part 1.mp4", "mp4", "00:12:04.480", "1280*720", "25.00fps", ""},
        {"/home/user/Videos/holiday part 2.mp4", "mp4", "00:08:51.120", "1280*720", "25.00fps", ""},
        {"/home/user/Videos/interview.mkv", "mkv", "00:31:10.000", "1920*1080", "29.97fps", ""},
    };
    for (const auto& row : rows) {
        const int r = list->insert_checked_row(list->rowCount());
        for (int c = 0; c < 6; ++c) {
            list->item(r, c)->setText(QString::fromUtf8(row[c]));
        }
    }
    list->item(2, 0)->setCheckState(Qt::Unchecked);
    QApplication::processEvents();
    ok &= window.grab().save(out.filePath("main_merge.png"));
    return ok ? 0 : 1;
}
