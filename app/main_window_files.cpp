// Adding files to the main window: the file dialog or a drop, the probe of each
// file, then the cut source (cut mode) or new list rows (merge mode).
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QUrl>
#include <algorithm>

#include "app/file_list.h"
#include "app/localisation.h"
#include "app/platform_services.h"
#include "app/velmora_dlg.h"
#include "controls/check_list_ctrl.h"
#include "controls/control_button.h"
#include "preview/preview_position.h"

namespace {

constexpr int CUT_TAB = 0;
constexpr int MERGE_TAB = 1;

// Local files of a drag; empty when it carries none.
std::vector<std::string> dropped_files(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile().toStdString());
        }
    }
    return paths;
}

}  // namespace

void CVelmoraDlg::add_files() {
    // A click dispatched between two files of a running add waits for nothing: the
    // running add owns the probe and the list until it ends.
    if (adding_files) {
        return;
    }
    const std::string filter = add_files_filter_text(main_texts.get("JIEMIAN", "symtwj"),
                                                     main_texts.get("JIEMIAN", "sywj"));
    const int rows_before = file_list->rowCount();
    const int run_mode = tab_mode->currentIndex();
    std::vector<std::string> paths;
    if (!platform().open_files(parse_filter_text(filter), paths)) {
        return;
    }
    add_files_of_run(paths, rows_before, run_mode);
}

void CVelmoraDlg::add_chosen_files(const std::vector<std::string>& paths) {
    if (adding_files || paths.empty()) {
        return;
    }
    add_files_of_run(paths, file_list->rowCount(), tab_mode->currentIndex());
}

void CVelmoraDlg::add_files_of_run(const std::vector<std::string>& paths, int rows_before,
                                   int run_mode) {
    // A stopped job's worker may still be finishing its output in the shared record.
    job_launcher->wait_for_worker();
    adding_files = true;
    int accepted = 0;
    bool rejected = false;
    if (run_mode == CUT_TAB) {
        cut_source_path.clear();
    }
    for (const std::string& chosen : paths) {
        // One step of the event loop per file keeps the window painted during a long
        // run; what it dispatches may switch the tab, which decides where the
        // following files go.
        QCoreApplication::processEvents();
        if (!media_job) {
            // FFmpeg's own log would only reach a terminal nobody reads.
            set_ffmpeg_log_verbose(false);
            media_job = std::make_unique<MediaJob>();
            init_media_job(media_job.get());
        }
        const std::string path = repair_separators(chosen);
        media_job->probe_path = path;
        if (probe_input(media_job.get()) < 0 || media_job->range_start_us < 0 ||
            media_job->range_end_us < 0) {
            reject_file(path);
            rejected = true;
            break;
        }
        const int tab = tab_mode->currentIndex();
        if (tab == CUT_TAB) {
            cut_source_path = path;
        }
        ++accepted;
        if (tab == MERGE_TAB) {
            insert_file_row(rows_before + accepted - 1, path);
        }
    }
    adding_files = false;
    if (!rejected && run_mode == CUT_TAB) {
        add_button->hide();
        load_cut_preview();
    }
    if (close_after_adding) {
        close_after_adding = false;
        close();
    }
}

void CVelmoraDlg::insert_file_row(int row, const std::string& path) {
    const MediaJob& job = *media_job;
    const std::string texts[] = {
        path,
        file_extension_text(path),
        duration_column_text(job.duration_us),
        size_column_text(job.source_width, job.source_height),
        rate_column_text(job.source_rate_num, job.source_rate_den),
        main_texts.get("JIEMIAN", "zb"),
    };
    if (file_list->rowCount() > 0) {
        file_list->selectionModel()->select(
            file_list->model()->index(0, 0),
            QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    // Rows deleted while the run dispatched events would leave the slot past the end.
    row = std::min(row, file_list->rowCount());
    file_list->insert_checked_row(row);
    for (int column = 0; column < static_cast<int>(std::size(texts)); ++column) {
        file_list->item(row, column)->setText(QString::fromStdString(texts[column]));
    }
    file_list->set_row_state_image(row, STATE_CHECKED);
    file_list->viewport()->update();
}

void CVelmoraDlg::reject_file(const std::string& path) {
    platform().message_box(main_texts.get("TISHI", "wj") + file_name_of(path) + " " +
                           main_texts.get("TISHI", "wx"));
}

bool CVelmoraDlg::handle_file_drop(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (dropped_files(drag->mimeData()).empty()) {
                return false;
            }
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            std::vector<std::string> paths = dropped_files(drop->mimeData());
            if (paths.empty()) {
                return false;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            add_chosen_files(paths);
            return true;
        }
        default:
            return false;
    }
}
