/*
 * Provides the desktop services on Qt Widgets. Dialogs and boxes are parented to the active
 * window. File and folder checks use QFileInfo, and profile access passes straight to the profile
 * file functions. shell_url resolves a target against the shipped data folder before
 * QDesktopServices opens it.
 */
#include "app/qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

#include "app/app_paths.h"
#include "app/profile_file.h"

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// activeWindow() is null when no window of the program has focus, and the dialog then opens
// without a parent.
QWidget* owner_window() {
    return QApplication::activeWindow();
}

// "Media files (*.mp4 *.mkv)" from the name and the ;-separated pattern list.
QString qt_filter(const FileFilter& filter) {
    // For the name "Media files" and the patterns "*.mp4;*.mkv;", the result is "Media files
    // (*.mp4 *.mkv)". trimmed() drops the space left by the trailing ';'.
    QString patterns = qs(filter.patterns);
    patterns.replace(';', ' ');
    return qs(filter.name) + " (" + patterns.trimmed() + ")";
}

}  // namespace

void CQtPlatform::message_box(const std::string& text) {
    // The box has no icon, and its title is the application's display name.
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), qs(text),
                    QMessageBox::Ok, owner_window());
    box.exec();
}

bool CQtPlatform::open_files(const std::vector<FileFilter>& filters,
                             std::vector<std::string>& paths) {
    QStringList names;
    for (const FileFilter& f : filters) {
        names << qt_filter(f);
    }
    // Qt separates filters with ";;". The caption and start folder are left empty, so Qt chooses
    // its defaults.
    const QStringList chosen =
        QFileDialog::getOpenFileNames(owner_window(), QString(), QString(), names.join(";;"));
    // Qt returns an empty list on Cancel. Cancel therefore reads as false and leaves `paths`
    // untouched.
    if (chosen.isEmpty()) {
        return false;
    }
    paths.clear();
    for (const QString& path : chosen) {
        paths.push_back(path.toStdString());
    }
    return true;
}

std::string CQtPlatform::pick_folder(const std::string& title) {
    // getExistingDirectory returns an empty string on Cancel, which is what the interface means by
    // cancelled.
    return QFileDialog::getExistingDirectory(owner_window(), qs(title)).toStdString();
}

QUrl shell_url(const std::string& target, const std::string& base_folder) {
    return QUrl::fromUserInput(qs(target), qs(base_folder), QUrl::AssumeLocalFile);
}

bool CQtPlatform::shell_open(const std::string& target) {
    // A relative name is a file shipped with the program (the help page).
    const QUrl url = shell_url(target, data_dir());
    // An invalid address is never handed to the desktop and reads as false.
    return url.isValid() && QDesktopServices::openUrl(url);
}

std::string CQtPlatform::profile_read(const std::string& file, const std::string& section,
                                      const std::string& key) {
    // The leading :: calls the free function instead of this member of the same name, which would
    // call itself.
    return ::profile_read(file, section, key);
}

// The result of ::profile_write is dropped, because the interface reports no failure.
void CQtPlatform::profile_write(const std::string& file, const std::string& section,
                                const std::string& key, const std::string& value) {
    ::profile_write(file, section, key, value);
}

std::string CQtPlatform::program_file_path() {
    return QCoreApplication::applicationFilePath().toStdString();
}

bool CQtPlatform::file_exists(const std::string& path) {
    return QFileInfo(qs(path)).isFile();
}

bool CQtPlatform::folder_exists(const std::string& path) {
    return QFileInfo(qs(path)).isDir();
}

std::string CQtPlatform::environment(const std::string& name) {
    return qEnvironmentVariable(name.c_str()).toStdString();
}
