// The progress dialog of a running job: two text lines, two bars and a stop button.
// The main window's progress timer writes into it; the dialog itself only stops.
#pragma once

#include "controls/control_map.h"

#include <QDialog>
#include <map>
#include <memory>

class CLabel;
class QProgressBar;
class QPushButton;
class QTimer;
struct MediaJob;

namespace Ui {
class ProgressDialog;
}

class CAVConvertDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAVConvertDlg(QWidget* parent = nullptr);
    ~CAVConvertDlg() override;

    // Texts and a fresh look ("..." lines, empty bars), then the modal run. job is what
    // stop asks to end; parent_timer the main window's progress timer.
    int run_modal(MediaJob* job, QTimer* parent_timer);

    QWidget* control(int id) const { return controls.find(id); }
    CLabel* file_line = nullptr;
    CLabel* count_line = nullptr;
    QProgressBar* file_bar = nullptr;
    QProgressBar* count_bar = nullptr;
    QPushButton* stop_button = nullptr;

    // The stop button and the close command: ask the worker to stop, give it 100 ms to
    // see the flag, stop the progress timer and close with OK. No message follows.
    void stop_job();

    // Escape and the window's own cancel never close it; only stop and the job's end do.
    void reject() override {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void init();

    std::unique_ptr<Ui::ProgressDialog> ui;
    CControlMap controls;
    MediaJob* job = nullptr;
    QTimer* parent_timer = nullptr;
};
