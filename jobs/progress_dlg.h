// The progress dialog of a running job: two text lines, two bars and a stop button.
// The launcher writes into it as the job's events arrive; the dialog itself only asks
// for a stop.
#pragma once

#include <QDialog>
#include <memory>

#include "controls/control_map.h"

class CLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class ProgressDialog;
}

class CProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit CProgressDialog(QWidget* parent = nullptr);
    ~CProgressDialog() override;

    // Texts and a fresh look ("..." lines, empty bars), then the modal run; returns when
    // the launcher closes the dialog at the job's end or the user stops the job.
    int run_modal();

    QWidget* control(int id) const { return controls.find(id); }
    CLabel* file_line = nullptr;
    CLabel* count_line = nullptr;
    QProgressBar* file_bar = nullptr;
    QProgressBar* count_bar = nullptr;
    QPushButton* stop_button = nullptr;

    // The stop button and the close box: asks for the stop and closes with OK at once;
    // no message follows.
    void stop_job();

    // Escape and the window's own cancel never close it; only stop and the job's end do.
    void reject() override {}

signals:
    void stop_asked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void init();

    std::unique_ptr<Ui::ProgressDialog> ui;
    CControlMap controls;
};
