// The rows of the main window's file list. Each row keeps what it stands for (the file,
// the facts read when it was added, how the last merge went for it) as typed data in the
// row itself, so the data moves and goes with its row; the launcher reads the files to
// join from here, never from the texts the list shows.
#pragma once

#include <QMetaType>
#include <optional>
#include <string>

#include "engine/media_probe.h"

class CCheckListCtrl;
class QTableWidget;

constexpr int COLUMN_PATH = 0;
constexpr int COLUMN_FORMAT = 1;
constexpr int COLUMN_LENGTH = 2;
constexpr int COLUMN_SIZE = 3;
constexpr int COLUMN_RATE = 4;
constexpr int COLUMN_STATUS = 5;
constexpr int FILE_COLUMN_COUNT = 6;

enum class RowStatus { READY, DONE, FAILED };

struct FileRow {
    std::string path;  // UTF-8, as it was added
    MediaFacts facts;
    RowStatus status = RowStatus::READY;
};

Q_DECLARE_METATYPE(FileRow)

// Inserts a checked row at `row` (past the end: appended) for a file whose facts were
// read, with the texts Add shows: path, extension, length, picture size, frame rate and
// `ready_text`. Returns the row it took.
int insert_file_row(CCheckListCtrl* list, int row, const MediaFacts& facts,
                    const std::string& ready_text);

// The data of `row`; nothing for a row that holds none or a row past the end.
std::optional<FileRow> file_row(const QTableWidget* list, int row);

// The row's outcome, kept in its data and shown as `text` in the status column.
void set_row_status(QTableWidget* list, int row, RowStatus status, const std::string& text);
