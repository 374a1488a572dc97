#include "jobs/job_launcher.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QTabBar>
#include <algorithm>
#include <vector>

#include "app/localisation.h"
#include "app/platform_services.h"
#include "controls/check_list_ctrl.h"
#include "controls/label.h"
#include "engine/conversion_worker.h"
#include "engine/merge_check.h"
#include "jobs/cut_settings_dlg.h"
#include "jobs/dialog_support.h"
#include "jobs/merge_settings_dlg.h"
#include "jobs/output_naming.h"
#include "jobs/output_profiles.h"
#include "jobs/progress_dlg.h"
#include "jobs/source_extension.h"
#include "preview/time_text.h"

namespace {

constexpr int PROGRESS_PERIOD_MS = 500;
constexpr int COLUMN_PATH = 0;
constexpr int COLUMN_FORMAT = 1;
constexpr int COLUMN_LENGTH = 2;
constexpr int COLUMN_SIZE = 3;
constexpr int COLUMN_STATUS = 5;

const std::string& text(const char* section, const char* key) {
    return main_texts.get(section, key);
}

}  // namespace

CJobLauncher::CJobLauncher(const JobWindowParts& window_parts)
    : progress_timer(window_parts.window),
      progress_dialog(std::make_unique<CAVConvertDlg>(window_parts.window)),
      parts(window_parts) {
    checked_rows.fill(-1);
    merge_settings = default_merge_settings();
    progress_timer.setInterval(PROGRESS_PERIOD_MS);
    connect(&progress_timer, &QTimer::timeout, this, [this] { poll_progress(); });
}

CJobLauncher::~CJobLauncher() {
    wait_for_worker();
}

MediaJob& CJobLauncher::job() {
    // The first Add makes the record; a launch without one (nothing added) makes it here.
    if (!*parts.media_job) {
        *parts.media_job = std::make_unique<MediaJob>();
        init_media_job(parts.media_job->get());
    }
    return **parts.media_job;
}

void CJobLauncher::wait_for_worker() {
    if (parts.job_thread && parts.job_thread->joinable()) {
        parts.job_thread->join();
    }
}

std::string CJobLauncher::row_text(int row, int column) const {
    const QTableWidgetItem* item = parts.file_list->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

void CJobLauncher::set_status_text(int row, const std::string& status) {
    if (row < 0 || row >= parts.file_list->rowCount()) {
        return;
    }
    QTableWidgetItem* item = parts.file_list->item(row, COLUMN_STATUS);
    if (!item) {
        item = new QTableWidgetItem;
        parts.file_list->setItem(row, COLUMN_STATUS, item);
    }
    item->setText(qs(status));
}

void CJobLauncher::launch_cut_job() {
    const std::string source = *parts.cut_source_path;
    if (source.empty()) {
        platform().message_box(text("TISHI", "qxtjsp"));
        return;
    }
    wait_for_worker();
    MediaJob& j = job();
    files_done = 0;
    j.listed_file_count = 0;
    j.file_count = 1;
    j.input_paths = make_path_slots(1);
    j.output_paths = make_path_slots(1);
    j.percent = -1;

    CFileInfomation dialog(parts.window);
    dialog.chosen_name = source_base_name(source);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    j.input_paths[0] = source;
    const int32_t start_ms = parse_time_text(parts.start_edit->text().toStdString());
    const int32_t end_ms = parse_time_text(parts.end_edit->text().toStdString());
    j.range_start_s[0] = start_ms / 1000.0;
    j.range_end_s[0] = end_ms / 1000.0;
    j.range_length_s[0] = j.range_end_s[0] - j.range_start_s[0];

    j.reencode = cut_settings.direct_method ? 0 : 1;
    // A source named without "." still gets an output the container can be told from:
    // the usual extension of what the source holds (direct) or the chosen one.
    const std::string extension =
        cut_settings.direct_method ? direct_output_extension(source) : dialog.chosen_extension;
    output_folder = dialog.chosen_folder;
    j.output_paths[0] = unique_output_path(
        compose_output_path(dialog.chosen_folder, dialog.chosen_name, extension));
    apply_output_settings(cut_settings, j, JobLauncher::CUT);
    start_job(0);
}

void CJobLauncher::launch_merge_job() {
    CCheckListCtrl* list = parts.file_list;
    if (list->rowCount() == 0) {
        platform().message_box(text("TISHI", "qxtjsp"));
        return;
    }
    checked_rows.fill(-1);
    int checked = 0;
    bool same_format = true;
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->row_state_image(row) != STATE_CHECKED) {
            continue;
        }
        if (checked > 0) {
            const int previous = checked_rows[checked - 1];
            if (row_text(row, COLUMN_FORMAT) != row_text(previous, COLUMN_FORMAT) ||
                row_text(row, COLUMN_SIZE) != row_text(previous, COLUMN_SIZE)) {
                same_format = false;
            }
        }
        if (checked < CHECKED_ROWS_CAPACITY) {
            checked_rows[checked] = row;
        }
        ++checked;
    }
    if (checked < 2) {
        platform().message_box(text("TISHI", "zslgwj"));
        return;
    }
    if (checked > MAX_JOB_FILES) {
        platform().message_box(TOO_MANY_FILES_MESSAGE);
        return;
    }
    wait_for_worker();
    MediaJob& j = job();
    const int n = checked;
    files_done = 0;
    j.listed_file_count = n;
    j.file_count = n;
    j.input_paths = make_path_slots(n);
    j.output_paths = make_path_slots(n);
    j.percent = -1;
    j.merge_total_s = 0;

    CSettings dialog(parts.window);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    j.reencode = merge_settings.direct_method ? 0 : 1;
    std::vector<std::string> inputs;
    for (int k = 0; k < n; ++k) {
        inputs.push_back(row_text(checked_rows[k], COLUMN_PATH));
    }
    // Equal list texts are not enough for a stream copy: the joined file decodes with
    // the first file's codec set, so every file must agree with it in full.
    if (merge_settings.direct_method &&
        (!same_format || !direct_merge_compatible(inputs).compatible)) {
        platform().message_box(text("TISHI", "bnzjhb"));
        return;
    }
    for (int k = 0; k < n; ++k) {
        const int row = checked_rows[k];
        j.input_paths[k] = inputs[k];
        j.merge_total_s =
            add_merge_length(j.merge_total_s, parse_time_text(row_text(row, COLUMN_LENGTH)));
        const std::string extension = merge_settings.direct_method
                                          ? direct_output_extension(inputs[k])
                                          : dialog.chosen_extension;
        output_folder = dialog.chosen_folder;
        // Nothing is written during the launch, so every slot names the same free path.
        j.output_paths[k] = unique_output_path(
            compose_output_path(dialog.chosen_folder, dialog.chosen_name, extension));
        apply_output_settings(merge_settings, j, JobLauncher::MERGE);
    }
    start_job(1);
}

void CJobLauncher::start_job(uint8_t merge_mode) {
    MediaJob& j = job();
    j.current_file = -1;
    j.stop_requested = 0;
    j.percent = 0;
    j.merge_mode = merge_mode;
    *parts.job_thread = start_conversion_worker(&j);
    progress_timer.start();
    if (!progress_dialog->isVisible()) {
        progress_dialog->run_modal(&j, &progress_timer);
    }
}

void CJobLauncher::close_progress() {
    progress_timer.stop();
    job().stop_requested = 1;
    platform().sleep_100ms();
    progress_timer.stop();
    progress_dialog->done(QDialog::Accepted);
}

void CJobLauncher::poll_progress() {
    MediaJob& j = job();
    const bool merge_mode = parts.mode_tab->currentIndex() == 1;
    const int current = j.current_file;

    std::string name;
    if (merge_mode) {
        if (current >= 0 && current < CHECKED_ROWS_CAPACITY && checked_rows[current] >= 0) {
            name = row_text(checked_rows[current], COLUMN_PATH);
        }
    } else {
        name = *parts.cut_source_path;
    }
    int count = j.listed_file_count;
    if (!merge_mode) {
        count = 1;
        j.listed_file_count = 1;
    }
    const int percent = j.percent;
    if (percent >= 0 && current < count) {
        progress_dialog->file_line->setText(
            qs(name + "   " + std::to_string(percent) + "% " + text("TISHI", "wjwc")));
    }
    progress_dialog->count_line->setText(
        qs(std::to_string(files_done) + " " + text("TISHI", "wjwczg") + " " +
           std::to_string(j.listed_file_count) + " " + text("TISHI", "wj1")));
    if (j.listed_file_count > 0) {
        progress_dialog->count_bar->setValue(files_done * 100 / j.listed_file_count);
    }
    if (percent >= 0 && percent <= 100) {
        progress_dialog->file_bar->setValue(percent);
    }
    if (j.stop_requested) {
        close_progress();
    }

    // Files past the job's count are not the job's: their status bytes are left over.
    for (int i = 0; i < count && i < j.current_file; ++i) {
        if (!merge_mode) {
            if (j.current_file != count) {
                break;
            }
            j.current_file = count + 1;
            close_progress();
            if (j.file_status[0] == FILE_DONE) {
                platform().message_box(text("TISHI", "jqcg"));
                platform().shell_open(output_folder);
            } else if (j.file_status[0] == FILE_FAILED) {
                platform().message_box(text("TISHI", "jqsb"));
                platform().shell_open(text("APPLICATION", "url"));
            }
            break;
        }
        const int row = checked_rows[i];
        if (j.file_status[i] == FILE_FAILED) {
            set_status_text(row, text("TISHI", "sb"));
        }
        if (j.file_status[i] == FILE_DONE) {
            files_done = std::min(j.current_file.load(), count);
            set_status_text(row, text("TISHI", "wc"));
            if (row >= 0 && row < parts.file_list->rowCount()) {
                parts.file_list->set_row_state_image(row, STATE_UNCHECKED);
            }
        }
        if (j.current_file == count) {
            j.current_file = count + 1;
            close_progress();
            const bool any_failed = std::any_of(j.file_status, j.file_status + count,
                                                [](const auto& s) { return s == FILE_FAILED; });
            // The remaining rows are still marked after the message, so the list shows
            // every file's outcome whichever way the job ended.
            if (any_failed) {
                platform().message_box(text("TISHI", "hbsb"));
                platform().shell_open(text("APPLICATION", "url"));
            } else {
                platform().message_box(text("TISHI", "hbcg"));
                platform().shell_open(output_folder);
            }
        }
    }
}
