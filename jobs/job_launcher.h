// Starting a job from the main window and following it: the cut and merge launchers,
// the worker thread, the progress timer and the progress dialog it fills.
#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/media_job.h"

class CAVConvertDlg;
class CCheckListCtrl;
class QLineEdit;
class QTabBar;
class QWidget;

// Row capacity of a merge launch's checked-row table.
constexpr int CHECKED_ROWS_CAPACITY = 9999;

// A merge of more checked files than a job holds is refused with this text.
inline constexpr const char* TOO_MANY_FILES_MESSAGE =
    "A merge takes at most 999 files. Please uncheck some files and merge again.";

// The main-window pieces a job reads and writes. The window owns all of them.
struct JobWindowParts {
    QWidget* window = nullptr;
    QTabBar* mode_tab = nullptr;
    CCheckListCtrl* file_list = nullptr;
    QLineEdit* start_edit = nullptr;
    QLineEdit* end_edit = nullptr;
    std::string* cut_source_path = nullptr;
    std::unique_ptr<MediaJob>* media_job = nullptr;
    std::thread* job_thread = nullptr;
};

class CJobLauncher : public QObject {
    Q_OBJECT
public:
    // Gives merge_settings its start values, as the window's initialisation does.
    explicit CJobLauncher(const JobWindowParts& parts);
    ~CJobLauncher() override;

    // Convert: cut the marked range of the loaded file. Returns when the job's progress
    // dialog has closed (or at once when a precondition or the dialog stops the launch).
    void launch_cut_job();
    // Merge: join the checked rows of the file list, in list order, into one file.
    void launch_merge_job();

    // One tick of progress_timer: the dialog's lines and bars, the list's status column,
    // and once the worker has finished the last file, the outcome.
    void poll_progress();
    // Stops the timer, asks the worker to stop, waits 100 ms and closes the dialog.
    void close_progress();

    // Blocks until the worker of the previous job has ended (a stopped worker ends within
    // a packet). A new launch and the window's close call it first: the worker uses the
    // job record until its very end.
    void wait_for_worker();

    std::string output_folder;
    std::array<int32_t, CHECKED_ROWS_CAPACITY> checked_rows;
    int32_t files_done = 0;
    QTimer progress_timer;
    std::unique_ptr<CAVConvertDlg> progress_dialog;

private:
    MediaJob& job();
    void start_job(uint8_t merge_mode);
    void set_status_text(int row, const std::string& text);
    std::string row_text(int row, int column) const;

    JobWindowParts parts;
};
