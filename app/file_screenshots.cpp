// Saves pictures of the main window at work with real media: cut mode with a loaded
// file, its preview picture and a marked range, and merge mode with several rows.
// Run from the build folder (it reads setting.ini and languages/ there):
//   QT_QPA_PLATFORM=offscreen ./velmora_file_screenshots FIXTURE_FOLDER OUTPUT_FOLDER
// It writes cut_mode_loaded.png and merge_mode_rows.png.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <cstdio>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/test_platform.h"
#include "controls/bitmap_slider.h"
#include "controls/check_list_ctrl.h"

namespace {

void click(CMainWindow& window, int id) {
    static_cast<QPushButton*>(window.control(id))->click();
}

// Waits until the preview shows the picture of the last position asked for.
bool wait_for_preview(CMainWindow& window) {
    return QTest::qWaitFor([&window] { return !window.preview_pending(); }, 10000);
}

// A press and release at a slider pixel; the step's picture is shown before returning.
void slide_to(CMainWindow& window, int x) {
    auto* slider = static_cast<CBitmapSlider*>(window.control(IDC_SLIDER));
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(x, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, 10));
    QTest::qWait(50);
    wait_for_preview(window);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora_file_screenshots FIXTURE_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string media = argv[1];
    const QDir out(QString::fromLocal8Bit(argv[2]));
    CTestPlatform desktop(QDir::currentPath().toStdString() + "/velmora");
    set_platform(&desktop);
    CMainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }

    auto* tabs = static_cast<QTabBar*>(window.control(IDC_MODE_TAB));
    desktop.open_file_answers.push_back({media + "/h264_aac.mp4"});
    click(window, IDC_OPEN_FILE);
    slide_to(window, 160);
    click(window, IDC_START_POINT);
    slide_to(window, 470);
    click(window, IDC_END_POINT);
    slide_to(window, 330);
    bool ok = window.grab().save(out.filePath("cut_mode_loaded.png"));

    tabs->setCurrentIndex(1);
    desktop.open_file_answers.push_back({media + "/h264_aac.mp4", media + "/mpeg4_mp3.avi",
                                         media + "/filelist_ntsc.mp4", media + "/filelist_90s.mp4",
                                         media + "/audio_only.mp3"});
    click(window, IDC_ADD_FILE);
    auto* list = static_cast<CCheckListCtrl*>(window.control(IDC_FILE_LIST));
    list->set_row_state_image(3, STATE_UNCHECKED);
    list->selectRow(1);
    QTest::qWait(100);
    ok &= window.grab().save(out.filePath("merge_mode_rows.png"));
    set_platform(nullptr);
    return ok && list->rowCount() == 5 ? 0 : 1;
}
