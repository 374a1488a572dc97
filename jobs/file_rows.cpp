/*
 * Writes and reads the file list's rows. insert_file_row fills the six text cells of a new checked
 * row and stores a FileRow on the path cell under its own role. file_row reads that data back.
 * set_row_status updates the stored status and the status column's text together.
 */
#include "jobs/file_rows.h"

#include <QTableWidget>
#include <algorithm>

#include "app/file_list.h"
#include "controls/check_list_ctrl.h"

namespace {

// The row's data rides on its first cell, the one that holds the check box.
constexpr int FILE_ROW_ROLE = Qt::UserRole + 1;

// Returns the cell's item, creating one first when the cell has none, so setText and setData
// always have a target; the table takes the new item.
QTableWidgetItem* cell(QTableWidget* list, int row, int column) {
    QTableWidgetItem* item = list->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        list->setItem(row, column, item);
    }
    return item;
}

}  // namespace

int insert_file_row(CCheckListCtrl* list, int row, const MediaFacts& facts,
                    const std::string& ready_text) {
    const std::string texts[FILE_COLUMN_COUNT] = {
        facts.path,
        file_extension_text(facts.path),
        duration_column_text(facts.duration_us),
        size_column_text(facts.width, facts.height),
        rate_column_text(facts.rate_num, facts.rate_den),
        ready_text,
    };
    // A position outside the list is clamped: in a 3-row list, row 9 becomes 3 (appended) and row
    // -2 becomes 0.
    row = std::clamp(row, 0, list->rowCount());
    list->insert_checked_row(row);
    for (int column = 0; column < FILE_COLUMN_COUNT; ++column) {
        cell(list, row, column)->setText(QString::fromStdString(texts[column]));
    }
    cell(list, row, COLUMN_PATH)
        ->setData(FILE_ROW_ROLE, QVariant::fromValue(FileRow{facts.path, facts, RowStatus::READY}));
    return row;
}

std::optional<FileRow> file_row(const QTableWidget* list, int row) {
    const QTableWidgetItem* first = row >= 0 ? list->item(row, COLUMN_PATH) : nullptr;
    if (!first) return std::nullopt;
    const QVariant data = first->data(FILE_ROW_ROLE);
    if (!data.canConvert<FileRow>()) return std::nullopt;
    return data.value<FileRow>();
}

void set_row_status(QTableWidget* list, int row, RowStatus status, const std::string& text) {
    if (row < 0 || row >= list->rowCount()) return;
    // A row without FileRow data still gets the status text, but no status is stored for it.
    if (std::optional<FileRow> data = file_row(list, row)) {
        data->status = status;
        cell(list, row, COLUMN_PATH)->setData(FILE_ROW_ROLE, QVariant::fromValue(*data));
    }
    cell(list, row, COLUMN_STATUS)->setText(QString::fromStdString(text));
}
