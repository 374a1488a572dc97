// Adding files to the main window: the file dialog or a drop, the probe of each
// file, then the cut source (cut mode) or new list rows (merge mode).
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QUrl>
#include <optional>

#include "app/file_list.h"
#include "app/localisation.h"
#include "app/main_window.h"
#include "app/platform_services.h"
#include "app/text_keys.h"
#include "controls/check_list_ctrl.h"
#include "controls/control_button.h"
#include "jobs/file_rows.h"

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

void CMainWindow::add_files() {
    // A click dispatched between two files of a running add waits for nothing: the
    // running add owns the probe and the list until it ends.
    if (adding_files) {
        return;
    }
    const std::string filter =
        add_files_filter_text(main_texts.get(FILTER_MEDIA_FILES), main_texts.get(FILTER_ALL_FILES));
    const int rows_before = file_list->rowCount();
    const int run_mode = tab_mode->currentIndex();
    std::vector<std::string> paths;
    if (!platform().open_files(parse_filter_text(filter), paths)) {
        return;
    }
    add_files_of_run(paths, rows_before, run_mode);
}

void CMainWindow::add_chosen_files(const std::vector<std::string>& paths) {
    if (adding_files || paths.empty()) {
        return;
    }
    add_files_of_run(paths, file_list->rowCount(), tab_mode->currentIndex());
}

void CMainWindow::add_start_files(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return;
    }
    tab_mode->setCurrentIndex(paths.size() > 1 ? MERGE_TAB : CUT_TAB);
    add_chosen_files(paths);
}

std::vector<std::string> CMainWindow::listed_files() const {
    std::vector<std::string> paths;
    for (int row = 0; row < file_list->rowCount(); ++row) {
        if (const std::optional<FileRow> data = file_row(file_list, row)) {
            paths.push_back(data->path);
        }
    }
    return paths;
}

bool CMainWindow::merge_mode() const {
    return tab_mode->currentIndex() == MERGE_TAB;
}

void CMainWindow::add_files_of_run(const std::vector<std::string>& paths, int rows_before,
                                   int run_mode) {
    adding_files = true;
    int accepted = 0;
    bool rejected = false;
    if (run_mode == CUT_TAB) {
        cut_source_path.clear();
        cut_source_facts = MediaFacts{};
    }
    for (const std::string& chosen : paths) {
        // One step of the event loop per file keeps the window painted during a long
        // run; what it dispatches may switch the tab, which decides where the
        // following files go.
        QCoreApplication::processEvents();
        const std::string path = repair_separators(chosen);
        const MediaFacts facts = probe_media(path);
        // A file is taken when it opens and tells its length; a sound file is listed too.
        if (!facts.usable()) {
            reject_file(path);
            rejected = true;
            break;
        }
        const int tab = tab_mode->currentIndex();
        if (tab == CUT_TAB) {
            cut_source_path = path;
            cut_source_facts = facts;
        }
        ++accepted;
        if (tab == MERGE_TAB) {
            insert_file_row(rows_before + accepted - 1, facts);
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

void CMainWindow::insert_file_row(int row, const MediaFacts& facts) {
    if (file_list->rowCount() > 0) {
        file_list->selectionModel()->select(
            file_list->model()->index(0, 0),
            QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    // Rows deleted while the run dispatched events would leave the slot past the end;
    // the row functions append there.
    ::insert_file_row(file_list, row, facts, main_texts.get(STATUS_READY));
    file_list->viewport()->update();
}

void CMainWindow::reject_file(const std::string& path) {
    platform().message_box(main_texts.get(MSG_CANNOT_READ) + file_name_of(path) + " " +
                           main_texts.get(MSG_NOT_A_VIDEO));
}

bool CMainWindow::handle_file_drop(QEvent* event) {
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
