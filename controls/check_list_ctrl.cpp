/*
 * The header draws a picture in section 0 from an image number kept in the model's header data,
 * and a click there toggles that number and asks the list to check or clear every row. The list
 * wires that request in init_check_header, which must run after the columns exist. After each
 * change of a check box alone, the list rescans the rows to set the header's picture.
 */
#include "controls/check_list_ctrl.h"

#include <QBitmap>

#include "controls/bitmap_resources.h"

namespace {
constexpr int HEADER_PICTURE_ID = 292;
constexpr int HEADER_IMAGE_WIDTH = 16;
// Where the header keeps an item's image number next to its picture.
constexpr int IMAGE_ROLE = Qt::UserRole + 1;

// Cuts the header picture into its 16-pixel images, magenta transparent.
QVector<QPixmap> header_images() {
    const QImage strip = load_bitmap(HEADER_PICTURE_ID).convertToFormat(QImage::Format_RGB32);
    QVector<QPixmap> images;
    // Only whole 16-column images are cut: a 48-wide strip gives images at 0, 16 and 32, and a
    // 40-wide one gives just two, its last 8 columns dropped.
    for (int x = 0; x + HEADER_IMAGE_WIDTH <= strip.width(); x += HEADER_IMAGE_WIDTH) {
        QPixmap image = QPixmap::fromImage(strip.copy(x, 0, HEADER_IMAGE_WIDTH, strip.height()));
        image.setMask(image.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
        images.append(image);
    }
    return images;
}
}  // namespace

CCheckHeadCtrl::CCheckHeadCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionClicked, this, &CCheckHeadCtrl::on_item_click);
}

void CCheckHeadCtrl::set_image_list(const QVector<QPixmap>& images) {
    image_list = images;
    attached = true;
}

int CCheckHeadCtrl::item_image(int section) const {
    // With no model, or no number stored yet, the result is 0, which is STATE_NO_BOX.
    return model() ? model()->headerData(section, Qt::Horizontal, IMAGE_ROLE).toInt() : 0;
}

void CCheckHeadCtrl::set_item_image(int section, int image) {
    if (!model()) {
        return;
    }
    model()->setHeaderData(section, Qt::Horizontal, image, IMAGE_ROLE);
    // The number is stored even when it is out of range; the section then shows no picture.
    const QPixmap picture = image >= 0 && image < image_list.size() ? image_list[image] : QPixmap();
    model()->setHeaderData(section, Qt::Horizontal, picture, Qt::DecorationRole);
}

void CCheckHeadCtrl::on_item_click(int section) {
    if (section != 0 || !attached) {
        return;
    }
    // Anything but unchecked, including no box yet, turns unchecked; only unchecked turns checked.
    const int image = item_image(0) == STATE_UNCHECKED ? STATE_CHECKED : STATE_UNCHECKED;
    set_item_image(0, image);
    emit check_all_requested(image == STATE_CHECKED);
}

CCheckListCtrl::CCheckListCtrl(QWidget* parent)
    : QTableWidget(parent), head(new CCheckHeadCtrl(this)) {
    setHorizontalHeader(head);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    connect(model(), &QAbstractItemModel::dataChanged, this, &CCheckListCtrl::on_data_changed);
}

bool CCheckListCtrl::init_check_header() {
    // The guard also keeps the check-all connection from being made twice.
    if (header_ready) {
        return true;
    }
    // The header keeps its image in the first column's header item.
    if (columnCount() > 0 && !horizontalHeaderItem(0)) {
        setHorizontalHeaderItem(0, new QTableWidgetItem);
    }
    head->set_image_list(header_images());
    connect(head, &CCheckHeadCtrl::check_all_requested, this, [this](bool checked) {
        for (int row = 0; row < rowCount(); ++row) {
            set_row_state_image(row, checked ? STATE_CHECKED : STATE_UNCHECKED);
        }
    });
    head->set_item_image(0, STATE_UNCHECKED);
    header_ready = true;
    return true;
}

int CCheckListCtrl::row_state_image(int row) const {
    const QTableWidgetItem* first = item(row, 0);
    if (!first) {
        return STATE_NO_BOX;
    }
    // A row has a box only when its first cell holds check data; partially checked reads as
    // unchecked.
    const QVariant state = first->data(Qt::CheckStateRole);
    if (!state.isValid()) {
        return STATE_NO_BOX;
    }
    return state.toInt() == Qt::Checked ? STATE_CHECKED : STATE_UNCHECKED;
}

void CCheckListCtrl::set_row_state_image(int row, int image) {
    QTableWidgetItem* first = item(row, 0);
    if (!first) {
        first = new QTableWidgetItem;
        setItem(row, 0, first);
    }
    // Clearing the flag and the data together makes row_state_image report STATE_NO_BOX for this
    // row again.
    if (image == STATE_NO_BOX) {
        first->setFlags(first->flags() & ~Qt::ItemIsUserCheckable);
        first->setData(Qt::CheckStateRole, QVariant());
        return;
    }
    first->setFlags(first->flags() | Qt::ItemIsUserCheckable);
    first->setCheckState(image == STATE_CHECKED ? Qt::Checked : Qt::Unchecked);
}

int CCheckListCtrl::insert_checked_row(int row) {
    insertRow(row);
    for (int column = 0; column < columnCount(); ++column) {
        setItem(row, column, new QTableWidgetItem);
    }
    // The state is set after the cells exist, so the first cell's item is reused rather than
    // created.
    set_row_state_image(row, STATE_CHECKED);
    return row;
}

void CCheckListCtrl::on_data_changed(const QModelIndex&, const QModelIndex&,
                                     const QList<int>& roles) {
    // Only a change of a check box counts; text changes leave the header alone.
    if (header_ready && roles == QList<int>{Qt::CheckStateRole}) {
        rescan_header();
    }
}

void CCheckListCtrl::rescan_header() {
    // Rows without a box are ignored: rows that are checked, checked and boxless give a checked
    // header, as does an empty list, while one unchecked row makes it unchecked.
    int image = STATE_CHECKED;
    for (int row = 0; row < rowCount(); ++row) {
        if (row_state_image(row) == STATE_UNCHECKED) {
            image = STATE_UNCHECKED;
            break;
        }
    }
    head->set_item_image(0, image);
}
