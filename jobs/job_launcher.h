// Starting a job from the main window and following it: the cut and merge launchers build
// their job through the request builder, a runner carries it out on its own thread, and
// the runner's events come back on the window's thread as queued signals that fill the
// progress dialog and the file list.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/job_runner.h"
#include "jobs/job_event_relay.h"
#include "jobs/job_request_builder.h"

class CProgressDialog;
class CCheckListCtrl;
class QLineEdit;
class QWidget;

// A merge of more checked files than a job holds is refused with this text.
inline constexpr const char* TOO_MANY_FILES_MESSAGE =
    "A merge takes at most 999 files. Please uncheck some files and merge again.";

// The main-window pieces a job reads and writes. The window owns all of them.
struct JobWindowParts {
    QWidget* window = nullptr;
    CCheckListCtrl* file_list = nullptr;
    QLineEdit* start_edit = nullptr;
    QLineEdit* end_edit = nullptr;
    const std::string* cut_source_path = nullptr;
    // The cut source's key-picture times (microseconds; empty until read), and where the
    // cut settings hand a start they moved onto a key picture.
    const std::vector<int64_t>* key_times_us = nullptr;
    std::function<void(int32_t start_ms)> move_start;
};

// The message a refused request shows (every text from the main window's language texts,
// but for the few fixed ones the dialogs share).
std::string refusal_message(const RequestCheck& check);

class CJobLauncher : public QObject {
    Q_OBJECT
public:
    explicit CJobLauncher(const JobWindowParts& parts);
    // A job still running is stopped and waited for by its runner.
    ~CJobLauncher() override;

    // Convert: cut the marked range of the loaded file. The source and the range are
    // checked before the settings dialog opens. Returns when the job's progress dialog has
    // closed (or at once when a check or the dialog stops the launch).
    void launch_cut_job();
    // Merge: join the checked rows of the file list, in list order, into one file.
    void launch_merge_job();

    // The stop button, the progress dialog's close box and the window's close: asks the
    // running job to stop and closes the progress dialog. No message follows, and the rest
    // of the stopped job's events change nothing.
    void stop_job();

    // A job was started and its end has not arrived on this thread yet.
    bool job_running() const { return awaiting_end; }
    // The result of the last job whose end arrived; empty before any.
    const JobResult& last_result() const { return result; }

    // The list rows of the running (or last) merge, in job order.
    std::vector<int> checked_rows;
    // Files of the running job that have finished, done or failed.
    int files_done = 0;
    std::unique_ptr<CProgressDialog> progress_dialog;

private:
    void start_job(const BuiltRequest& built, bool merge, const std::string& folder);
    void show_lines(int index, int percent);

    void on_file_started(quint64 serial, int index);
    void on_progress(quint64 serial, const JobProgress& progress);
    void on_file_finished(quint64 serial, const FileOutcome& outcome);
    void on_job_finished(quint64 serial, const JobResult& result);
    // An event of the job in hand that a stop has not silenced.
    bool is_live(quint64 serial) const { return serial == job_serial && !stopping; }

    JobWindowParts parts;
    // The current job: its serial, whether it merges, its inputs' names for the file line
    // and where its output goes.
    quint64 job_serial = 0;
    bool merging = false;
    bool stopping = false;
    bool awaiting_end = false;
    bool ended = false;
    std::vector<std::string> input_names;
    std::string output_folder;
    JobResult result;

    // Declared before the runner: the runner is destroyed first, and its last events
    // still find the relay.
    CJobEventRelay relay;
    CJobRunner runner;
};
