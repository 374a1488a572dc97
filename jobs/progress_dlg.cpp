#include "jobs/progress_dlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/platform_services.h"
#include "controls/label.h"
#include "engine/media_job.h"
#include "jobs/dialog_support.h"
#include "ui_progress_dialog.h"

namespace {

constexpr int IDC_FILE_CAPTION = 1158;
constexpr int IDC_COUNT_CAPTION = 1159;
constexpr int IDC_FILE_LINE = 1018;
constexpr int IDC_COUNT_LINE = 1019;
constexpr int IDC_FILE_BAR = 1011;
constexpr int IDC_COUNT_BAR = 1012;
constexpr int IDC_STOP = 1000;

}  // namespace

CAVConvertDlg::CAVConvertDlg(QWidget* parent) : QDialog(parent), ui(new Ui::ProgressDialog) {
    ui->setupUi(this);
    controls.collect(this);
    controls.bind(file_line, IDC_FILE_LINE);
    controls.bind(count_line, IDC_COUNT_LINE);
    controls.bind(file_bar, IDC_FILE_BAR);
    controls.bind(count_bar, IDC_COUNT_BAR);
    controls.bind(stop_button, IDC_STOP);
    setFixedSize(size());
    connect(stop_button, &QPushButton::clicked, this, [this] { stop_job(); });
    filter_keys_of_children(this);
}

CAVConvertDlg::~CAVConvertDlg() = default;

int CAVConvertDlg::run_modal(MediaJob* running_job, QTimer* timer) {
    job = running_job;
    parent_timer = timer;
    init();
    return exec();
}

void CAVConvertDlg::init() {
    const QString stop_text = qs(dialog_text("JIEMIAN", "tz"));
    control(IDC_FILE_CAPTION)->setProperty("text", qs(dialog_text("JIEMIAN", "dqwj")));
    control(IDC_COUNT_CAPTION)->setProperty("text", qs(dialog_text("JIEMIAN", "zgwj")));
    stop_button->setText(stop_text);
    stop_button->setToolTip(stop_text);
    setWindowTitle(qs(dialog_text("APPLICATION", "name")));
    // Each job opens the dialog afresh, as a newly made window would look.
    file_line->setText("...");
    count_line->setText("...");
    file_bar->setRange(0, 100);
    file_bar->setValue(0);
    count_bar->setRange(0, 100);
    count_bar->setValue(0);
}

void CAVConvertDlg::stop_job() {
    if (job) {
        job->stop_requested = 1;
    }
    platform().sleep_100ms();
    if (parent_timer) {
        parent_timer->stop();
    }
    done(QDialog::Accepted);
}

void CAVConvertDlg::closeEvent(QCloseEvent* event) {
    // The close box stops the job like the stop button; done() then hides the dialog.
    event->ignore();
    if (isVisible()) {
        stop_job();
    }
}

bool CAVConvertDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                return true;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
