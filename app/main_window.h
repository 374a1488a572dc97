// The program's only top-level window: cut mode (tab 0) previews one file and cuts
// a range out of it, merge mode (tab 1) joins the checked files of a list.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/control_map.h"
#include "controls/window_drag.h"
#include "engine/media_probe.h"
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
class CPictureGrabber;
class CKeyIndexer;
class QKeyEvent;
class QTimer;
struct KeyIndex;
struct PictureAnswer;

namespace Ui {
class MainDialog;
}

class CMainWindow : public QDialog {
    Q_OBJECT
public:
    explicit CMainWindow(QWidget* parent = nullptr);
    ~CMainWindow() override;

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
    // The files of the command line: one is loaded in cut mode, several become the rows
    // of merge mode.
    void add_start_files(const std::vector<std::string>& paths);
    // The files of the merge list's rows, top first.
    std::vector<std::string> listed_files() const;
    bool merge_mode() const;
    void delete_selected_file();

    // Preview and cut range (app/main_window_preview.cpp).
    void on_slider_moving();
    void load_cut_preview();
    void play_cut_source();
    void set_start_point();
    void set_end_point();
    void update_cut_length();
    // The slider was let go (or moved by a key of its own).
    void on_slider_released();
    // A time edit was left or Enter pressed in it: a changed time moves the marks and the
    // preview.
    void apply_typed_time(QLineEdit* edit);
    // The start that the cut settings moved onto a key picture.
    void move_start_to(int32_t start_ms);
    // The keys of the preview (arrows, Home, End, PageUp, PageDown, I, O); false for a
    // key it leaves to others.
    bool handle_preview_key(QKeyEvent* event);
    // Key-picture times of the cut source (microseconds); empty until its index is read.
    const std::vector<int64_t>& key_times() const { return key_times_us; }

    // A press on the window's own surface moves the window with the mouse.
    void start_window_drag(const QPoint& point);

    // The bound control with this id (nullptr when the layout has none).
    QWidget* control(int id) const { return controls.find(id); }

    // Full path of the file loaded in cut mode; empty when none.
    std::string cut_source_path;
    // What adding the cut source read from it; its path is cut_source_path.
    MediaFacts cut_source_facts;
    // The position of the picture shown, in milliseconds (its time rounded down); for a
    // file without pictures, the slider's position.
    int32_t preview_pos_ms = 0;
    // The picture on screen: its time and length, whether it is a key picture, and whether
    // it is the picture of the thumb's position (false for the key picture a drag shows
    // until the drag pauses).
    struct ShownPreview {
        bool picture = false;
        int64_t time_us = 0;
        int64_t duration_us = 0;
        bool key = false;
        bool exact = false;
    };
    ShownPreview shown_preview;
    // A preview picture was asked for and the newest ask has not come back yet, or a drag
    // paused and its exact picture is still to be asked for.
    bool preview_pending() const;
    // Preview pictures asked for so far: one per slider step and per loaded file.
    quint64 pictures_requested() const { return picture_requested; }
    // Convert and Merge: the launchers, the runner and the progress dialog.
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
    void place_copy_note();
    void add_files_of_run(const std::vector<std::string>& paths, int rows_before, int run_mode);
    void insert_file_row(int row, const MediaFacts& facts);
    void reject_file(const std::string& path);
    bool handle_file_drop(QEvent* event);
    void set_up_preview();
    QSize preview_box() const;
    void ask_key_picture(int32_t position_ms);
    void ask_exact_picture(int32_t position_ms);
    void ask_steps(int pictures, bool by_key);
    void settle_preview();
    void preview_resized();
    void show_answer(const PictureAnswer& answer);
    void show_key_index(const std::string& path, const KeyIndex& index);
    void show_time_label();
    void update_copy_note();
    void set_range_marks(int32_t start_ms, int32_t end_ms, int mode);
    bool cut_source_is_loaded() const;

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
    // another run or take the window away under the running one: a close asked for
    // meanwhile waits for the run's end.
    bool adding_files = false;
    bool close_after_adding = false;

    // The preview's pictures come from their own thread; a picture older than the one
    // shown is left aside.
    std::unique_ptr<CPictureGrabber> picture_grabber;
    quint64 picture_requested = 0;
    quint64 picture_answered = 0;
    quint64 picture_drawn = 0;
    // A drag shows key pictures at once; when it rests this long, the exact picture of the
    // thumb's position follows.
    QTimer* settle_timer = nullptr;
    // The cut source's key pictures, read on a thread of their own; `key_times_path` names
    // the file they belong to.
    std::unique_ptr<CKeyIndexer> key_indexer;
    std::vector<int64_t> key_times_us;
    std::string key_times_path;
    // Beside the range: where a copy of it would begin.
    QLabel* copy_note = nullptr;

    // Window drag by hand where the desktop cannot move the window itself.
    CWindowDrag window_drag{this};
};
