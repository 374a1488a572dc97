#include "jobs/job_launcher.h"

#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

#include "app/localisation.h"
#include "app/platform_services.h"
#include "app/text_keys.h"
#include "controls/check_list_ctrl.h"
#include "controls/label.h"
#include "jobs/cut_settings_dlg.h"
#include "jobs/dialog_support.h"
#include "jobs/file_rows.h"
#include "jobs/merge_settings_dlg.h"
#include "jobs/output_naming.h"
#include "jobs/progress_dlg.h"
#include "preview/time_text.h"

namespace {

const std::string& text(TextKey key) {
    return main_texts.get(key);
}

// Refusals about the output folder: before the settings dialog there is no folder yet.
bool is_folder_refusal(RequestRefusal refusal) {
    return refusal == RequestRefusal::FOLDER_MISSING ||
           refusal == RequestRefusal::FOLDER_NOT_WRITABLE;
}

// The text with %1, %2 ... replaced by args in one pass, so a file name holding "%2"
// stays as it is.
std::string filled(const std::string& text, const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t n = i + 1 < text.size() ? static_cast<size_t>(text[i + 1] - '1') : args.size();
        if (text[i] == '%' && n < args.size()) {
            out += args[n];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

TextKey part_text_key(ParameterPart part) {
    switch (part) {
        case ParameterPart::H264_SEQUENCE:
            return PART_H264_SEQUENCE;
        case ParameterPart::H264_PICTURE:
            return PART_H264_PICTURE;
        case ParameterPart::MPEG4_VIDEO_LAYER:
            return PART_MPEG4_LAYER;
        case ParameterPart::AUDIO_SETUP:
            return PART_AUDIO_SETUP;
    }
    return PART_H264_SEQUENCE;
}

// The refusal of a direct merge: the message every refusal shows, and where the files
// need other decoder setups, which two files and what differs.
std::string merge_refusal(const RequestCheck& check) {
    const MergeCheck& m = check.merge;
    if (!m.decoding_setup) return text(MSG_CANNOT_MERGE_DIRECTLY);
    return text(MSG_CANNOT_MERGE_DIRECTLY) + "\n\n" +
           filled(text(MSG_SETUP_DIFFERS),
                  {file_name_of(check.earlier_path), file_name_of(check.path),
                   text(part_text_key(m.part)), m.element, m.first_value, m.second_value});
}

}  // namespace

std::string refusal_message(const RequestCheck& check) {
    switch (check.refusal) {
        case RequestRefusal::NONE:
            return {};
        case RequestRefusal::NO_INPUT:
            return text(MSG_ADD_A_FILE_FIRST);
        case RequestRefusal::TOO_FEW_FILES:
            return text(MSG_CHECK_TWO_FILES);
        case RequestRefusal::TOO_MANY_FILES:
            return TOO_MANY_FILES_MESSAGE;
        case RequestRefusal::UNREADABLE:
        case RequestRefusal::NO_VIDEO:
            // The words adding a file uses: the file is no video this program can open.
            return text(MSG_CANNOT_READ) + file_name_of(check.path) + " " + text(MSG_NOT_A_VIDEO);
        case RequestRefusal::EMPTY_RANGE:
            return text(MSG_END_NOT_AFTER_START);
        case RequestRefusal::START_PAST_END:
            return text(MSG_START_PAST_END);
        case RequestRefusal::FOLDER_MISSING:
            return text(MSG_FOLDER_MISSING);
        case RequestRefusal::FOLDER_NOT_WRITABLE:
            return FOLDER_NOT_WRITABLE_MESSAGE;
        case RequestRefusal::PROFILE_VALUE:
            // The dialogs offer only their lists' values; this is the profile that did
            // not read.
            return SIZE_NOT_READ_MESSAGE;
        case RequestRefusal::MERGE_INCOMPATIBLE:
            return merge_refusal(check);
    }
    return {};
}

CJobLauncher::CJobLauncher(const JobWindowParts& window_parts)
    : progress_dialog(std::make_unique<CProgressDialog>(window_parts.window)), parts(window_parts) {
    // Queued: the relay emits on the runner's worker thread, the handlers run here.
    connect(&relay, &CJobEventRelay::file_started, this, &CJobLauncher::on_file_started,
            Qt::QueuedConnection);
    connect(&relay, &CJobEventRelay::progress, this, &CJobLauncher::on_progress,
            Qt::QueuedConnection);
    connect(&relay, &CJobEventRelay::file_finished, this, &CJobLauncher::on_file_finished,
            Qt::QueuedConnection);
    connect(&relay, &CJobEventRelay::job_finished, this, &CJobLauncher::on_job_finished,
            Qt::QueuedConnection);
    connect(progress_dialog.get(), &CProgressDialog::stop_asked, this, [this] { stop_job(); });
}

CJobLauncher::~CJobLauncher() = default;

void CJobLauncher::launch_cut_job() {
    const std::string source = *parts.cut_source_path;
    CutAsk ask;
    ask.source = source;
    ask.start_ms = parse_time_text(parts.start_edit->text().toStdString());
    // A negative end would mean "to the end of the file" to the builder; typed, it is an
    // end before the start.
    ask.end_ms = std::max(0, parse_time_text(parts.end_edit->text().toStdString()));
    ask.keep_source_text = dialog_text(ENTRY_KEEP_SOURCE_RATE);
    ask.choices = default_output_choices(JobLauncher::CUT, ask.keep_source_text);

    // The source and the range first: no settings are asked for a cut that cannot be made.
    const BuiltRequest first = build_cut_request(ask);
    if (!first.ok() && !is_folder_refusal(first.check.refusal)) {
        platform().message_box(refusal_message(first.check));
        return;
    }

    CCutSettingsDialog dialog(parts.window);
    dialog.chosen_name = source_base_name(source);
    dialog.set_copy_start(ask.start_ms,
                          parts.key_times_us ? *parts.key_times_us : std::vector<int64_t>{},
                          parts.move_start);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The dialog may have moved the start onto a key picture.
    ask.start_ms = dialog.range_start_ms();
    ask.choices = dialog.chosen_choices;
    ask.keep_source_text = dialog.keep_source_text;
    ask.folder = dialog.chosen_folder;
    ask.name = dialog.chosen_name;
    const BuiltRequest built = build_cut_request(ask);
    if (!built.ok()) {
        platform().message_box(refusal_message(built.check));
        return;
    }
    input_names = {source};
    start_job(built, false, ask.folder);
}

void CJobLauncher::launch_merge_job() {
    CCheckListCtrl* list = parts.file_list;
    if (list->rowCount() == 0) {
        platform().message_box(text(MSG_ADD_A_FILE_FIRST));
        return;
    }
    checked_rows.clear();
    std::vector<std::string> sources;
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->row_state_image(row) != STATE_CHECKED) {
            continue;
        }
        checked_rows.push_back(row);
        // A row without data names no file; the builder refuses it as unreadable.
        const std::optional<FileRow> data = file_row(list, row);
        sources.push_back(data ? data->path : std::string());
    }
    // The count is told before the dialog; the builder checks it again with the rest.
    RequestCheck count;
    count.file_count = sources.size();
    if (sources.size() < 2) count.refusal = RequestRefusal::TOO_FEW_FILES;
    if (sources.size() > static_cast<size_t>(MAX_REQUEST_FILES))
        count.refusal = RequestRefusal::TOO_MANY_FILES;
    if (!count.ok()) {
        platform().message_box(refusal_message(count));
        return;
    }

    CMergeSettingsDialog dialog(parts.window);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const BuiltRequest built = build_merge_request(
        MergeAsk{sources, dialog.chosen_choices, dialog.chosen_folder, dialog.chosen_name});
    if (!built.ok()) {
        platform().message_box(refusal_message(built.check));
        return;
    }
    input_names = sources;
    start_job(built, true, dialog.chosen_folder);
}

void CJobLauncher::start_job(const BuiltRequest& built, bool merge, const std::string& folder) {
    ++job_serial;
    merging = merge;
    stopping = false;
    awaiting_end = true;
    ended = false;
    files_done = 0;
    output_folder = folder;
    runner.start(built.request, relay.events_for(job_serial));
    // The job's end closes the dialog through on_job_finished; a stop closes it at once.
    progress_dialog->run_modal();
    if (stopping || !ended) {
        return;
    }
    if (!merging) {
        const FileStatus status =
            result.files.empty() ? FileStatus::STOPPED : result.files.front().status;
        if (status == FileStatus::DONE) {
            platform().message_box(text(MSG_CUT_DONE));
            platform().shell_open(output_folder);
        } else if (status == FileStatus::FAILED) {
            platform().message_box(text(MSG_CUT_FAILED) + "\n\n" +
                                   result.files.front().reason.text());
            platform().shell_open(text(APP_HELP_URL));
        }
        return;
    }
    // The rows were marked as their files finished, so the list tells every file's
    // outcome whichever way the job ended.
    const bool any_failed =
        std::any_of(result.files.begin(), result.files.end(),
                    [](const FileOutcome& f) { return f.status == FileStatus::FAILED; });
    if (any_failed) {
        // The message, then each failed file with its reason: the stage of the work and
        // FFmpeg's own words.
        std::string message = text(MSG_MERGE_FAILED) + "\n";
        for (const FileOutcome& f : result.files) {
            if (f.status != FileStatus::FAILED) continue;
            const std::string name = f.index >= 0 && f.index < static_cast<int>(input_names.size())
                                         ? file_name_of(input_names[f.index])
                                         : std::string();
            message += "\n" + name + ": " + f.reason.text();
        }
        platform().message_box(message);
        platform().shell_open(text(APP_HELP_URL));
    } else {
        platform().message_box(text(MSG_MERGE_DONE));
        platform().shell_open(output_folder);
    }
}

void CJobLauncher::stop_job() {
    if (awaiting_end) {
        stopping = true;
        runner.stop();
    }
    if (progress_dialog->isVisible()) {
        progress_dialog->done(QDialog::Accepted);
    }
}

void CJobLauncher::show_lines(int index, int percent) {
    const int count = static_cast<int>(input_names.size());
    if (index >= 0 && index < count) {
        progress_dialog->file_line->setText(
            qs(input_names[index] + "   " + std::to_string(percent) + "% " + text(PROGRESS_DONE)));
        progress_dialog->file_bar->setValue(std::clamp(percent, 0, 100));
    }
    progress_dialog->count_line->setText(qs(std::to_string(files_done) + " " + text(PROGRESS_OF) +
                                            " " + std::to_string(count) + " " +
                                            text(PROGRESS_FILES_DONE)));
    if (count > 0) {
        progress_dialog->count_bar->setValue(files_done * 100 / count);
    }
}

void CJobLauncher::on_file_started(quint64 serial, int index) {
    if (!is_live(serial)) return;
    show_lines(index, 0);
}

void CJobLauncher::on_progress(quint64 serial, const JobProgress& progress) {
    if (!is_live(serial)) return;
    show_lines(progress.index, progress.percent);
}

void CJobLauncher::on_file_finished(quint64 serial, const FileOutcome& outcome) {
    if (!is_live(serial) || outcome.status == FileStatus::STOPPED) return;
    ++files_done;
    show_lines(-1, 0);
    if (!merging || outcome.index < 0 || outcome.index >= static_cast<int>(checked_rows.size())) {
        return;
    }
    const int row = checked_rows[outcome.index];
    if (outcome.status == FileStatus::DONE) {
        set_row_status(parts.file_list, row, RowStatus::DONE, text(STATUS_DONE));
        if (row < parts.file_list->rowCount()) {
            parts.file_list->set_row_state_image(row, STATE_UNCHECKED);
        }
    } else {
        set_row_status(parts.file_list, row, RowStatus::FAILED, text(STATUS_FAILED));
    }
}

void CJobLauncher::on_job_finished(quint64 serial, const JobResult& job_result) {
    if (serial != job_serial) return;
    awaiting_end = false;
    ended = true;
    result = job_result;
    // A stopped job's dialog is closed already; its end shows nothing.
    if (!stopping && progress_dialog->isVisible()) {
        progress_dialog->done(QDialog::Accepted);
    }
}
