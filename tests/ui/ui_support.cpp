/*
 * Builds a main window for UI tests inside a temporary program folder, along with helpers that
 * read what the window shows. The constructor writes a settings file and a test language file,
 * then installs a test platform before the window is created, so the window starts with known
 * texts and known picker answers. The destructor undoes this in reverse order. add queues a
 * file-dialog answer, presses a button and then waits on the preview. shown and picture_number
 * turn the preview frame into a number that tests can compare.
 */
#include "tests/ui/ui_support.h"

#include <QFile>
#include <QTest>
#include <cmath>
#include <fstream>

#include "app/app_paths.h"
#include "app/platform_services.h"

std::string fixture(const std::string& name) {
    return std::string(VELMORA_FIXTURE_DIR) + "/" + name;
}

WindowUnderTest::WindowUnderTest() {
    const std::string folder = program_folder();
    // QTemporaryDir holds the folder, and the languages subfolder must exist before the ofstream
    // below, which creates no folders.
    QDir().mkpath(dir.filePath("languages"));
    std::ofstream(folder + "/" + PORTABLE_MARKER);  // run as from the build folder
    std::ofstream(folder + "/setting.ini") << "[LANGUAGE]\nfile=test.ini\n";
    std::ofstream(folder + "/languages/test.ini")
        << "[JIEMIAN]\nzb=" << TEXT_READY << "\nsymtwj=" << TEXT_MEDIA_FILES
        << "\nsywj=" << TEXT_ALL_FILES << "\nwtx=" << TEXT_NO_PICTURE << "\ngjz=" << TEXT_KEY_PICTURE
        << "\nfzks=" << TEXT_COPY_BEGINS << "\nfzksd=" << TEXT_COPY_AT_START << "\n[TISHI]\nwj=" << TEXT_CANNOT_READ
        << "\nwx=" << TEXT_NOT_VIDEO << "\n";
    // The platform is set before the window is built, so the window is created with the test
    // platform already in place.
    desktop = std::make_unique<CTestPlatform>(folder + "/velmora");
    set_platform(desktop.get());
    window = std::make_unique<CMainWindow>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("the main window was never exposed");
}

WindowUnderTest::~WindowUnderTest() {
    // The window goes first, while the test platform is still set.
    window.reset();
    set_platform(nullptr);
}

std::string WindowUnderTest::program_folder() const {
    return dir.path().toStdString();
}

std::string WindowUnderTest::still_path() const {
    return program_folder() + "/image.jpg";
}

void WindowUnderTest::add(const std::vector<std::string>& paths, int button) {
    // The answer is queued before the click so it is already waiting when the button opens a
    // dialog.
    desktop->open_file_answers.push_back(paths);
    click(button);
    if (!wait_for_preview()) qWarning("the preview picture never came");
}

bool WindowUnderTest::wait_for_preview() const {
    // Polls for up to 20 s and returns false on timeout.
    return QTest::qWaitFor([this] { return !window->preview_pending(); }, 20000);
}

QString WindowUnderTest::text(int id) const {
    // qobject_cast gives null for anything that is not a label, so line edits fall through to the
    // next line.
    if (auto* label = control<QLabel>(id)) {
        return label->text();
    }
    return control<QLineEdit>(id)->text();
}

QStringList WindowUnderTest::row(int r) const {
    QStringList texts;
    for (int c = 0; c < list()->columnCount(); ++c) {
        texts << list()->item(r, c)->text();
    }
    return texts;
}

QByteArray file_bytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage shown(CPreviewFrame* frame) {
    const QImage drawn = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRectF area = frame->picture_area();
    if (area.isEmpty()) {
        return drawn;
    }
    // The bars around the picture are no part of it.
    const qreal ratio = drawn.devicePixelRatio();
    // grab works in device pixels while picture_area is in logical ones. With ratio 2, an area at
    // (10,0) of 100x50 becomes (20,0) of 200x100.
    return drawn.copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toRect());
}

int picture_number(const QImage& picture) {
    constexpr int W = 320, H = 240, BAND = 80;
    // Levels are 14 apart: a pixel more than 6 off its digit's level is no flat band.
    constexpr int MOST_OFF_A_LEVEL = 6;
    if (picture.isNull()) return -1;
    const QImage gray = picture.scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    int number = 0;
    for (int band = 0, weight = 1; band < 3; ++band, weight *= 16) {
        // The middle rows of the band: its edges blur into the next band.
        const int first_row = band * BAND + 20, end_row = band * BAND + 60;
        const int first_column = 20, end_column = W - 20;
        double sum = 0;
        int count = 0;
        for (int y = first_row; y < end_row; ++y) {
            const uchar* row = gray.constScanLine(y);
            for (int x = first_column; x < end_column; ++x, ++count) sum += row[x];
        }
        // A band averaging 72 gives (72 - 16) / 14 = 4, so its level is 72.
        const long digit = std::lround((sum / count - 16.0) / 14.0);
        if (digit < 0 || digit > 15) return -1;
        const int level = 16 + 14 * static_cast<int>(digit);
        for (int y = first_row; y < end_row; ++y) {
            const uchar* row = gray.constScanLine(y);
            for (int x = first_column; x < end_column; ++x) {
                if (std::abs(row[x] - level) > MOST_OFF_A_LEVEL) return -1;
            }
        }
        // The weights are 1, 16 and 256, so digits 3, 0, 1 from the top give 259.
        number += static_cast<int>(digit) * weight;
    }
    return number;
}
