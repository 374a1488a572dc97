// Saves a picture of the main window in each mode, as a person would see it.
// Run under the offscreen platform from the build folder:
//   QT_QPA_PLATFORM=offscreen ./velmora_screenshots OUTPUT_FOLDER
// It writes main_cut.png (the window as it opens), main_merge.png (merge mode with a
// few rows in the list), main_cut_small.png (a 4:3 source loaded, the window at its
// smallest size) and main_cut_maximized.png (a 2.39:1 source, the window at 1920x1080),
// the last two with a marked range. Their sources are made by the ffmpeg CLI in a
// temporary folder: a test pattern under a grid of squares, so a stretched picture
// would show at once, with a key picture every 2 s.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/platform_services.h"
#include "app/qt_platform.h"
#include "controls/bitmap_slider.h"
#include "controls/check_list_ctrl.h"
#include "jobs/file_rows.h"

namespace {

// A 20-second H.264 source of `size`; empty when the ffmpeg CLI failed.
QString make_source(const QTemporaryDir& folder, QSize size, const QString& name) {
    const QString path = folder.filePath(name);
    const QString pattern =
        QString("testsrc2=size=%1x%2:rate=25:duration=20").arg(size.width()).arg(size.height());
    const int rc =
        QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", pattern, "-vf",
                                     "drawgrid=w=ih/6:h=ih/6:t=2:c=white@0.9", "-c:v", "libx264",
                                     "-g", "50", "-pix_fmt", "yuv420p", path});
    return rc == 0 ? path : QString();
}

// Waits until the preview shows the picture of the thumb's position.
bool wait_for_preview(CMainWindow& window) {
    QTest::qWait(50);
    return QTest::qWaitFor([&window] { return !window.preview_pending(); }, 10000);
}

// A click on the slider at `fraction` of its width; returns when its picture shows.
bool slide_to(CMainWindow& window, double fraction) {
    auto* slider = static_cast<CBitmapSlider*>(window.control(IDC_SLIDER));
    const QPoint at(static_cast<int>(slider->width() * fraction), 10);
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    return wait_for_preview(window);
}

// `source` loaded at `size`, a range marked from 30 % to 65 % and the thumb at 45 %.
bool save_loaded(CMainWindow& window, const QString& source, QSize size, const QString& file) {
    if (source.isEmpty()) {
        return false;
    }
    static_cast<QTabBar*>(window.control(IDC_MODE_TAB))->setCurrentIndex(0);
    window.resize(size);
    window.add_chosen_files({source.toStdString()});
    auto* slider = static_cast<CBitmapSlider*>(window.control(IDC_SLIDER));
    // The key pictures are read on their own thread; their ticks are part of the picture.
    bool ok = wait_for_preview(window) &&
              QTest::qWaitFor([slider] { return !slider->ticks().empty(); }, 10000);
    ok &= slide_to(window, 0.30);
    static_cast<QPushButton*>(window.control(IDC_START_POINT))->click();
    ok &= slide_to(window, 0.65);
    static_cast<QPushButton*>(window.control(IDC_END_POINT))->click();
    ok &= slide_to(window, 0.45);
    QTest::qWait(300);
    return ok && window.grab().save(file);
}

}  // namespace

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

    QTemporaryDir sources;
    ok &= save_loaded(window, make_source(sources, QSize(640, 480), "four_by_three.mp4"),
                      window.minimumSize(), out.filePath("main_cut_small.png"));
    ok &= save_loaded(window, make_source(sources, QSize(956, 400), "scope.mp4"), QSize(1920, 1080),
                      out.filePath("main_cut_maximized.png"));
    return ok ? 0 : 1;
}
