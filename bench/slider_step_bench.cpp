// One slider step of the main window on a 1080p H.264 file, as the user meets it: the
// handler of the posted step computes the time and asks for the picture, the grabber's
// thread grabs it and the window draws it into the preview frame when it comes back.
// Runs under the offscreen platform; the source comes from bench/make_preview_media.sh
// (VELMORA_BENCH_MEDIA names the folder).
//   QT_QPA_PLATFORM=offscreen ./velmora_slider_step_bench
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/test_platform.h"
#include "controls/bitmap_slider.h"
#include "preview/preview_frame.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Handles events until the picture of the last position asked for is in (or 10 s pass).
bool wait_for_preview(const CMainWindow& window) {
    const auto start = Clock::now();
    while (window.preview_pending() && ms_since(start) < 10000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return !window.preview_pending();
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) {
        sum += v;
    }
    std::printf("%-34s n=%3zu  median %6.2f ms  mean %6.2f ms  min %6.2f  max %6.2f\n", what,
                ms.size(), ms[ms.size() / 2], sum / ms.size(), ms.front(), ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const char* media = std::getenv("VELMORA_BENCH_MEDIA");
    const std::string source = std::string(media ? media : "build/bench-media") + "/" +
                               (argc > 1 ? argv[1] : "h264_1080p.mp4");
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::ofstream(folder + "/setting.ini") << "[LANGUAGE]\nfile=none.ini\n";
    CTestPlatform desktop(folder + "/velmora");
    set_platform(&desktop);
    CMainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    desktop.open_file_answers.push_back({source});
    static_cast<QPushButton*>(window.control(IDC_OPEN_FILE))->click();
    if (window.cut_source_path != source) {
        std::fprintf(stderr, "cannot load %s\n", source.c_str());
        return 1;
    }
    auto* slider = static_cast<CBitmapSlider*>(window.control(IDC_SLIDER));
    auto* frame = static_cast<CPreviewFrame*>(window.control(IDC_PREVIEW));

    wait_for_preview(window);

    // One step from the handler to the drawn picture: the time, the grab on the grabber's
    // thread and the draw.
    std::vector<double> steps;
    for (int i = 0; i < 60; ++i) {
        slider->set_pos((i * 37) % 1000);
        const auto start = Clock::now();
        window.on_slider_moving();
        wait_for_preview(window);
        steps.push_back(ms_since(start));
    }
    report("step (grab + draw)", steps);

    // What the window's thread itself spends on a step: the handler returns at once.
    std::vector<double> handler_only;
    for (int i = 0; i < 60; ++i) {
        slider->set_pos((i * 53) % 1000);
        const auto start = Clock::now();
        window.on_slider_moving();
        handler_only.push_back(ms_since(start));
        wait_for_preview(window);
    }
    report("handler only (window thread)", handler_only);

    // The draw alone: stretch the picture in memory into the frame and paint.
    const QImage picture = frame->picture();
    std::vector<double> draws_only;
    for (int i = 0; i < 60; ++i) {
        const auto start = Clock::now();
        frame->draw_picture(picture);
        draws_only.push_back(ms_since(start));
    }
    report("draw only", draws_only);

    // A real drag: 100 one-pixel mouse moves, then every posted step handled. Steps that
    // come faster than grabs replace the one waiting, so fewer pictures are drawn than
    // steps made; the last position's picture always is.
    const int draws = frame->draws();
    const auto start = Clock::now();
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(100, 10));
    for (int x = 101; x < 200; ++x) {
        QTest::mouseMove(slider, QPoint(x, 10));
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(199, 10));
    QApplication::processEvents();
    const bool settled = wait_for_preview(window);
    const int handled = frame->draws() - draws;
    std::printf("drag of 100 pixels: %d pictures drawn in %.0f ms, the last position's %s\n",
                handled, ms_since(start), settled ? "shown" : "missing");
    set_platform(nullptr);
    return settled && handled > 0 ? 0 : 1;
}
