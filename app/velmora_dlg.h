// The program's only top-level window: cut mode (tab 0) previews one file and cuts
// a range out of it, merge mode (tab 1) joins the checked files of a list.
#pragma once

#include "controls/control_map.h"

#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/window_drag.h"
#include "engine/media_job.h"
#include "jobs/job_launcher.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabBar;
class CBitmapSlider;
class CPreviewFrame;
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

    // Adding files (app/main_window_files.cpp). `add_files` asks for files and adds
    // them; `add_chosen_files` takes files that were chosen otherwise (dropped)
    // through the same steps, in the mode selected now.
    void add_files();
    void add_chosen_files(const std::vector<std::string>& paths);
    void delete_selected_file();

    // Preview and cut range (app/main_window_preview.cpp).
    void on_slider_moving();
    void draw_preview_still();
    void load_cut_preview();
    void play_cut_source();
    void set_start_point();
    void set_end_point();
    void update_cut_length();

    // A press on the window's own surface moves the window with the mouse.
    void start_window_drag(const QPoint& point);

    // The bound control with this id (nullptr when the layout has none).
    QWidget* control(int id) const { return controls.find(id); }

    // Full path of the file loaded in cut mode; empty when none.
    std::string cut_source_path;
    // Full path of the preview still; empty until a still was made.
    std::string preview_still_file;
    // The previewed position in milliseconds, as the last slider step left it.
    int32_t preview_pos_ms = 0;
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
    bool event(QEvent* event) override;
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
    void add_files_of_run(const std::vector<std::string>& paths, int rows_before, int run_mode);
    void insert_file_row(int row, const std::string& path);
    void reject_file(const std::string& path);
    bool handle_file_drop(QEvent* event);
    void request_still();
    bool cut_source_is_probed();

    std::unique_ptr<Ui::MainDialog> ui;
    CControlMap controls;
    QIcon program_icon;

    QTabBar* tab_mode = nullptr;
    CPreviewFrame* preview_area = nullptr;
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

    // While files are added, the events dispatched between two files must not start
    // another run or destroy the job record under the running one: a close asked for
    // meanwhile waits for the run's end.
    bool adding_files = false;
    bool close_after_adding = false;

    // Window drag by hand where the desktop cannot move the window itself.
    CWindowDrag window_drag{this};
};
