// The slider of the main window on a 1080p H.264 file (key pictures 2 s apart), as the
// user meets it: during a drag each step shows the key picture at or before the thumb,
// grabbed on the grabber's thread and drawn when it comes back; when the drag rests, the
// exact picture of the thumb's position replaces it. Both are timed from the window's
// event (the step, the pause) to the picture drawn, at the smallest window and at
// 1920x1080; medians, means and extremes are printed.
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
    std::printf("%-38s n=%3zu  median %6.2f ms  mean %6.2f ms  min %6.2f  max %6.2f\n", what,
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
    const int end_ms = slider->get_max();

    // Positions over the whole file, none on a key picture (they are 2 s apart).
    const auto position = [&](int i) { return (i * 7919 + 1237) % (end_ms - 100) + 13; };
    const auto measure = [&](const char* size_name) {
        std::vector<double> key_steps, exact_after_pause, handler_only;
        for (int i = 0; i < 60; ++i) {
            // A drag step: the key picture at or before the position, grabbed on the
            // grabber's thread and drawn.
            slider->set_pos(position(i));
            const int draws = frame->draws();
            auto start = Clock::now();
            window.on_slider_moving();
            handler_only.push_back(ms_since(start));
            while (frame->draws() == draws && ms_since(start) < 10000) {
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            key_steps.push_back(ms_since(start));
            if (window.shown_preview.exact) {
                std::fprintf(stderr, "the drag step showed no key picture\n");
            }
            // The drag rests: the exact picture of the thumb's position replaces it.
            start = Clock::now();
            window.on_slider_released();
            wait_for_preview(window);
            exact_after_pause.push_back(ms_since(start));
            if (!window.shown_preview.exact) {
                std::fprintf(stderr, "no exact picture after the pause\n");
            }
        }
        std::printf("preview frame %dx%d device pixels (%s)\n", frame->picture_pixels().width(),
                    frame->picture_pixels().height(), size_name);
        report("drag step: key picture (grab + draw)", key_steps);
        report("pause: exact picture (grab + draw)", exact_after_pause);
        report("handler only (window thread)", handler_only);
    };
    measure("smallest window");
    window.resize(1920, 1080);
    QApplication::processEvents();
    wait_for_preview(window);
    measure("window at 1920x1080");

    // The draw alone: the picture in memory into the frame, and paint.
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
