#include "jobs/progress_dlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

#include "app/text_keys.h"
#include "controls/label.h"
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

CProgressDialog::CProgressDialog(QWidget* parent) : QDialog(parent), ui(new Ui::ProgressDialog) {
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

CProgressDialog::~CProgressDialog() = default;

int CProgressDialog::run_modal() {
    init();
    return exec();
}

void CProgressDialog::init() {
    const QString stop_text = qs(dialog_text(BUTTON_STOP));
    control(IDC_FILE_CAPTION)->setProperty("text", qs(dialog_text(LABEL_CURRENT_FILE)));
    control(IDC_COUNT_CAPTION)->setProperty("text", qs(dialog_text(LABEL_ALL_FILES)));
    stop_button->setText(stop_text);
    stop_button->setToolTip(stop_text);
    setWindowTitle(qs(dialog_text(APP_NAME)));
    // Each job opens the dialog afresh, as a newly made window would look.
    file_line->setText("...");
    count_line->setText("...");
    file_bar->setRange(0, 100);
    file_bar->setValue(0);
    count_bar->setRange(0, 100);
    count_bar->setValue(0);
}

void CProgressDialog::stop_job() {
    // The job ends on its own thread within a packet; its end is reported later and
    // shows nothing, so the dialog need not wait for it.
    emit stop_asked();
    if (isVisible()) {
        done(QDialog::Accepted);
    }
}

void CProgressDialog::closeEvent(QCloseEvent* event) {
    // The close box stops the job like the stop button; done() then hides the dialog.
    event->ignore();
    if (isVisible()) {
        stop_job();
    }
}

bool CProgressDialog::eventFilter(QObject* watched, QEvent* event) {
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
