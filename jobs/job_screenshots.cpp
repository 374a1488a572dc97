// Saves pictures of the cut and merge settings dialogs and of the progress dialog
// during a real re-encoding cut of VIDEO (a file of 10 s or more). Run from the build folder,
// offscreen:
//   QT_QPA_PLATFORM=offscreen ./velmora_job_screenshots OUTPUT_FOLDER VIDEO
// The cut's output goes to a temporary folder that is removed at the end.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/platform_services.h"
#include "app/test_platform.h"
#include "controls/check_list_ctrl.h"
#include "jobs/cut_settings_dlg.h"
#include "jobs/file_rows.h"
#include "jobs/merge_settings_dlg.h"
#include "jobs/progress_dlg.h"

namespace {

// Runs action on the next modal dialog of type T once it shows.
template <class T>
void when_shown(std::function<void(T*)> action) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            dialog && dialog->isVisible()) {
            poll->stop();
            poll->deleteLater();
            action(dialog);
        }
    });
    poll->start(50);
}

void click(QWidget* button) {
    static_cast<QAbstractButton*>(button)->click();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora_job_screenshots OUTPUT_FOLDER VIDEO\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const std::string video = argv[2];
    QTemporaryDir job_folder;
    // Boxes are recorded instead of shown, so the run never waits for a person.
    CTestPlatform desktop(QCoreApplication::applicationFilePath().toStdString());
    set_platform(&desktop);
    set_ffmpeg_log_verbose(false);

    CMainWindow window;
    window.show();
    window.cut_source_path = video;
    static_cast<QLineEdit*>(window.control(IDC_END_TIME))->setText("00:00:08.000");
    bool ok = true;

    // The cut dialog as a user leaves it before starting: re-encoding, MP4 H.264.
    when_shown<CCutSettingsDialog>([&](CCutSettingsDialog* cut) {
        cut->findChild<QLineEdit*>("folder_field")->setText(job_folder.path());
        click(cut->control(1007));
        static_cast<QComboBox*>(cut->control(1105))->setCurrentIndex(1);
        // A large picture keeps the job running long enough to be seen.
        static_cast<QComboBox*>(cut->control(1191))->setCurrentText("1920*1080");
        QApplication::processEvents();
        ok &= cut->grab().save(out.filePath("cut_settings.png"));
        click(cut->control(1194));
    });
    when_shown<CProgressDialog>([&](CProgressDialog* progress) {
        QTimer::singleShot(1100, progress, [&, progress] {
            ok &= progress->grab().save(out.filePath("progress.png"));
        });
    });
    static_cast<QAbstractButton*>(window.control(IDC_CONVERT))->click();
    while (window.job_launcher->job_running()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // The merge dialog as it opens.
    auto* list = static_cast<CCheckListCtrl*>(window.control(IDC_FILE_LIST));
    const MediaFacts facts = probe_media(video);
    for (int row = 0; row < 2; ++row) {
        insert_file_row(list, row, facts, "");
    }
    when_shown<CMergeSettingsDialog>([&](CMergeSettingsDialog* merge) {
        merge->findChild<QLineEdit*>("folder_field")->setText(job_folder.path());
        QApplication::processEvents();
        ok &= merge->grab().save(out.filePath("merge_settings.png"));
        merge->reject();
    });
    static_cast<QTabBar*>(window.control(IDC_MODE_TAB))->setCurrentIndex(1);
    static_cast<QAbstractButton*>(window.control(IDC_MERGE))->click();
    return ok ? 0 : 1;
}
