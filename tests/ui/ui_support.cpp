#include "tests/ui/ui_support.h"

#include <QFile>
#include <QTest>
#include <fstream>

#include "app/platform_services.h"
#include "engine/jpeg_still.h"
#include "engine/preview_grabber.h"

std::string fixture(const std::string& name) {
    return std::string(VELMORA_FIXTURE_DIR) + "/" + name;
}

WindowUnderTest::WindowUnderTest() {
    const std::string folder = program_folder();
    QDir().mkpath(dir.filePath("languages"));
    std::ofstream(folder + "/setting.ini") << "[LANGUAGE]\nfile=test.ini\n";
    std::ofstream(folder + "/languages/test.ini")
        << "[JIEMIAN]\nzb=" << TEXT_READY << "\nsymtwj=" << TEXT_MEDIA_FILES
        << "\nsywj=" << TEXT_ALL_FILES << "\n[TISHI]\nwj=" << TEXT_CANNOT_READ
        << "\nwx=" << TEXT_NOT_VIDEO << "\n";
    desktop = std::make_unique<CTestPlatform>(folder + "/velmora");
    set_platform(desktop.get());
    window = std::make_unique<CMainWindow>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("the main window was never exposed");
}

WindowUnderTest::~WindowUnderTest() {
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
    desktop->open_file_answers.push_back(paths);
    click(button);
    if (!wait_for_preview()) qWarning("the preview picture never came");
}

bool WindowUnderTest::wait_for_preview() const {
    return QTest::qWaitFor([this] { return !window->preview_pending(); }, 20000);
}

QString WindowUnderTest::text(int id) const {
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
    return frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage grabbed_picture(const std::string& path, double position_s) {
    const StillPicture still = grab_picture(path, position_s, STILL_WIDTH, STILL_HEIGHT);
    if (!still.ok()) return {};
    return QImage(still.rgb.data(), still.width, still.height, still.width * 3,
                  QImage::Format_RGB888)
        .copy();
}

QImage stretched(const QImage& picture, QSize size) {
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}
