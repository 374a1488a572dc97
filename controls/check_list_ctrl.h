// Report-style list with a check box per row and one in the first column's header
// that checks or clears every row; the header box shows checked exactly when no
// row is unchecked.
#pragma once

#include <QHeaderView>
#include <QPixmap>
#include <QTableWidget>
#include <QVector>

// State images of a row's check box, as the list keeps them.
constexpr int STATE_NO_BOX = 0;
constexpr int STATE_UNCHECKED = 1;
constexpr int STATE_CHECKED = 2;

class CCheckHeadCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CCheckHeadCtrl(QWidget* parent = nullptr);

    // Three 16-pixel images: empty, unchecked box, checked box.
    void set_image_list(const QVector<QPixmap>& images);
    int item_image(int section) const;
    void set_item_image(int section, int image);

signals:
    // Item 0 was clicked and its image already toggled.
    void check_all_requested(bool checked);

private:
    void on_item_click(int section);

    QVector<QPixmap> image_list;
    // The header checks rows only once its list has set it up.
    bool attached = false;
};

class CCheckListCtrl : public QTableWidget {
    Q_OBJECT
public:
    explicit CCheckListCtrl(QWidget* parent = nullptr);

    // Once, after the columns exist. A second call does nothing.
    bool init_check_header();

    CCheckHeadCtrl* header_ctrl() const { return head; }

    int row_state_image(int row) const;
    void set_row_state_image(int row, int image);

    // A new row with a checked box; columns left empty.
    int insert_checked_row(int row);

private:
    void on_data_changed(const QModelIndex& first, const QModelIndex& last,
                         const QList<int>& roles);
    void rescan_header();

    bool header_ready = false;
    CCheckHeadCtrl* head;
};
