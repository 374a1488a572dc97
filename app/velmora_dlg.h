// The program's only top-level window: cut mode (tab 0) previews one file and cuts
// a range out of it, merge mode (tab 1) joins the checked files of a list.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/media_job.h"
#include "jobs/job_launcher.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabBar;
class CBitmapSlider;
class CCheckListCtrl;
class CControlButton;

namespace Ui {
class MainDialog;
}

class CVelmoraDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVelmoraDlg(QWidget* parent = nullptr);
    ~CVelmoraDlg() override;

    // Shows the controls of the selected tab and hides the other mode's.
    void apply_mode();
    // Tooltip of a control of this window; empty for a control without one.
    QString show_tooltip_text(QWidget* control) const;
    void load_main_texts();
    void delete_selected_file();
    // A press on the window's own surface moves the window with the mouse.
    void start_window_drag(const QPoint& point);

    // The bound control with this id (nullptr when the layout has none).
    QWidget* control(int id) const;

    // Full path of the file loaded in cut mode; empty when none.
    std::string cut_source_path;
    // Full path of the preview still; empty until a still was made.
    std::string preview_still_file;
    // One record per process, made by the first Add; the worker of a job runs on
    // `job_thread` and uses it until it ends.
    std::unique_ptr<MediaJob> media_job;
    std::thread job_thread;
    // Convert and Merge: the launchers, the progress timer and the progress dialog.
    std::unique_ptr<CJobLauncher> job_launcher;

    // Enter and Escape do nothing: the window closes only by its close command.
    void accept() override {}
    void reject() override {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void init();
    void bind_controls();
    void connect_handlers();
    void set_up_buttons();
    void set_up_slider();

    std::unique_ptr<Ui::MainDialog> ui;
    std::map<int, QWidget*> controls;
    QIcon program_icon;

    QTabBar* tab_mode = nullptr;
    QFrame* preview_area = nullptr;
    CCheckListCtrl* file_list = nullptr;
    CBitmapSlider* position_slider = nullptr;
    QGroupBox* slider_frame = nullptr;
    QLabel* time_label = nullptr;
    QLabel* start_label = nullptr;
    QLabel* end_label = nullptr;
    QLabel* length_label = nullptr;
    QLabel* length_text = nullptr;
    QLineEdit* start_time_edit = nullptr;
    QLineEdit* end_time_edit = nullptr;
    CControlButton* convert_button = nullptr;
    CControlButton* add_button = nullptr;
    CControlButton* open_file_button = nullptr;
    CControlButton* add_file_button = nullptr;
    CControlButton* delete_button = nullptr;
    CControlButton* merge_button = nullptr;
    CControlButton* play_button = nullptr;
    CControlButton* start_point_button = nullptr;
    CControlButton* end_point_button = nullptr;

    // Window drag by hand where the desktop cannot move the window itself.
    bool dragging_window = false;
    QPoint drag_grab;
};
