#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolTip>
#include <QWindow>
#include <optional>

#include "app/app_paths.h"
#include "app/control_ids.h"
#include "app/localisation.h"
#include "app/text_keys.h"
#include "controls/bitmap_resources.h"
#include "controls/bitmap_slider.h"
#include "controls/check_list_ctrl.h"
#include "controls/control_button.h"
#include "controls/slider_messages.h"
#include "engine/key_index.h"
#include "jobs/file_rows.h"
#include "preview/picture_grabber.h"
#include "preview/preview_frame.h"
#include "ui_main_dialog.h"

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

const QColor WHITE(255, 255, 255);
// Pale green base of the file list, applied to its Base palette role in init.
const QColor LIST_BACKGROUND(241, 250, 233);

// Hidden by the layout itself until the first tab change.
constexpr int START_HIDDEN[] = {IDC_FILE_LIST, IDC_LENGTH_LABEL, IDC_LENGTH_TEXT, IDC_ADD,
                                IDC_ADD_FILE,  IDC_DELETE,       IDC_MERGE};

// A list column's heading key and its starting width in pixels; the order of LIST_COLUMNS is the
// column order in both init and load_main_texts.
struct ListColumn {
    TextKey heading;
    int width;
};
constexpr ListColumn LIST_COLUMNS[FILE_COLUMN_COUNT] = {
    {HEADING_SOURCE, 175}, {HEADING_FORMAT, 60},     {HEADING_DURATION, 90},
    {HEADING_SIZE, 70},    {HEADING_FRAME_RATE, 70}, {HEADING_STATUS, 40}};

// The tooltip text of each control that has one.
std::optional<TextKey> hint_key(int id) {
    // Add, Open file and Add file share one hint; any id without a case gets no tooltip.
    switch (id) {
        case IDC_ADD:
        case IDC_OPEN_FILE:
        case IDC_ADD_FILE:
            return HINT_ADD;
        case IDC_CONVERT:
            return HINT_CUT;
        case IDC_START_TIME:
        case IDC_END_TIME:
            return HINT_TIME_EDIT;
        case IDC_MERGE:
            return HINT_MERGE;
        case IDC_SLIDER:
            return HINT_SLIDER;
        case IDC_END_POINT:
            return HINT_END_POINT;
        case IDC_START_POINT:
            return HINT_START_POINT;
        case IDC_PLAY:
            return HINT_PLAY;
        case IDC_DELETE:
            return HINT_DELETE;
        default:
            return std::nullopt;
    }
}

}  // namespace

CMainWindow::CMainWindow(QWidget* parent) : QDialog(parent), ui(new Ui::MainDialog) {
    // The icon is made before init because init sets it as the window icon.
    program_icon = QIcon(QPixmap::fromImage(load_bitmap(IDI_PROGRAM)));
    init();
}

// The launcher's runner stops and waits for a job still running when the launcher goes.
CMainWindow::~CMainWindow() {
    // Removed first, so an event that reaches the filter during teardown no longer calls into this
    // window.
    qApp->removeEventFilter(this);
    // Its thread posts to this window: it is cancelled and waited for first.
    key_indexer.reset();
    // An edit losing the focus while the children go would finish its editing here.
    for (QLineEdit* edit : {start_time_edit, end_time_edit}) {
        edit->disconnect(this);
    }
}

void CMainWindow::bind_controls() {
    controls.collect(this);
    controls.bind(tab_mode, IDC_MODE_TAB);
    controls.bind(preview_area, IDC_PREVIEW);
    controls.bind(file_list, IDC_FILE_LIST);
    controls.bind(position_slider, IDC_SLIDER);
    controls.bind(slider_frame, IDC_SLIDER_FRAME);
    controls.bind(time_label, IDC_TIME_LABEL);
    controls.bind(start_label, IDC_START_LABEL);
    controls.bind(end_label, IDC_END_LABEL);
    controls.bind(length_label, IDC_LENGTH_LABEL);
    controls.bind(length_text, IDC_LENGTH_TEXT);
    controls.bind(start_time_edit, IDC_START_TIME);
    controls.bind(end_time_edit, IDC_END_TIME);
    controls.bind(convert_button, IDC_CONVERT);
    controls.bind(add_button, IDC_ADD);
    controls.bind(open_file_button, IDC_OPEN_FILE);
    controls.bind(add_file_button, IDC_ADD_FILE);
    controls.bind(delete_button, IDC_DELETE);
    controls.bind(merge_button, IDC_MERGE);
    controls.bind(play_button, IDC_PLAY);
    controls.bind(start_point_button, IDC_START_POINT);
    controls.bind(end_point_button, IDC_END_POINT);
    // Until apply_mode first runs, these stay hidden even in cut mode: the merge controls, the
    // length row and Add.
    for (int id : START_HIDDEN) {
        control(id)->hide();
    }
    // The tab names must stay clickable where the list overlaps the tab's lower edge.
    tab_mode->raise();
}

void CMainWindow::init() {
    // setupUi has to come before bind_controls, which looks up the widgets it creates.
    ui->setupUi(this);
    bind_controls();
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The layout's first size is the smallest that shows every control whole; beyond
    // it, the preview and the list take the room.
    setMinimumSize(size());

    setWindowIcon(program_icon);
    // Read before language_path is used below, because that path is built from language_file.
    language_file = read_setting(SETTING_LANGUAGE_FILE);

    // Static texts, buttons and the window itself stand on white; edits and the
    // list keep their own colours.
    QPalette white = palette();
    white.setColor(QPalette::Window, WHITE);
    setPalette(white);
    setAutoFillBackground(true);
    // The style would tint the frame's inside; it stands on white like the window.
    slider_frame->setStyleSheet(
        "QGroupBox { background: white; border: 1px solid #c4c4c4; border-radius: 3px; }");

    // The tab and heading texts are read here straight from the file; load_main_texts later sets
    // the same texts again from the loaded table.
    const std::string texts = language_path();
    tab_mode->addTab(qs(read_text(texts, TAB_CUT)));
    tab_mode->addTab(qs(read_text(texts, TAB_MERGE)));
    // connect_handlers runs later, so this does not reach apply_mode, and the hidden state set in
    // bind_controls stands.
    tab_mode->setCurrentIndex(0);

    file_list->setColumnCount(FILE_COLUMN_COUNT);
    int column = 0;
    for (const ListColumn& c : LIST_COLUMNS) {
        // The header items have to exist here: load_main_texts calls setText on
        // horizontalHeaderItem(column) without a null check.
        file_list->setHorizontalHeaderItem(column,
                                           new QTableWidgetItem(qs(read_text(texts, c.heading))));
        file_list->setColumnWidth(column, c.width);
        ++column;
    }
    file_list->init_check_header();
    // Paths are long; their file names at the end are what tells rows apart.
    file_list->setTextElideMode(Qt::ElideLeft);
    // The status column takes the room the list has left, so "Ready", "Done" and
    // "Failed" read whole in every language; it never gets narrower than its width.
    file_list->horizontalHeader()->setStretchLastSection(true);

    // Runs after the columns and tabs exist, because it sets their texts by index.
    load_main_texts();

    // Both edits start at zero, and each setText already fires the textChanged handlers connected
    // later? No: they are connected later, so these first texts trigger no handler.
    start_time_edit->setText("00:00:00.000");
    end_time_edit->setText("00:00:00.000");

    set_up_buttons();
    set_up_slider();

    QPalette list_colours = file_list->palette();
    list_colours.setColor(QPalette::Base, LIST_BACKGROUND);
    file_list->setPalette(list_colours);

    // The launcher gets pointers to cut_source_path and key_times_us rather than their values,
    // plus a callback that moves the start through move_start_to.
    job_launcher = std::make_unique<CJobLauncher>(
        JobWindowParts{this, file_list, start_time_edit, end_time_edit, &cut_source_path,
                       &key_times_us, [this](int32_t start_ms) { move_start_to(start_ms); }});
    // Made before set_up_preview and connect_handlers, which connects to its answered signal.
    picture_grabber = std::make_unique<CPictureGrabber>();
    set_up_preview();
    place_copy_note();
    // FFmpeg's own log would only reach a terminal nobody reads.
    set_ffmpeg_log_verbose(false);
    connect_handlers();
    setAcceptDrops(true);
    // Installed on the whole application, so eventFilter sees every object's events and lets
    // through those outside this window.
    qApp->installEventFilter(this);
}

void CMainWindow::set_up_buttons() {
    struct ButtonSetUp {
        CControlButton* button;
        int picture;
        bool shaped;
    };
    // Only Merge is not shaped from its picture; Add and Add file share IDB_ADD.
    const ButtonSetUp buttons[] = {
        {convert_button, IDB_CONVERT, true},     {add_button, IDB_ADD, true},
        {open_file_button, IDB_OPEN_FILE, true}, {add_file_button, IDB_ADD, true},
        {delete_button, IDB_DELETE, true},       {merge_button, IDB_MERGE, false},
        {play_button, IDB_PLAY, true},           {start_point_button, IDB_START_POINT, true},
        {end_point_button, IDB_END_POINT, true},
    };
    for (const ButtonSetUp& b : buttons) {
        if (b.shaped) {
            b.button->shape_from_bitmap(b.picture);
        }
        // The same picture fills all three image slots.
        b.button->set_button_images(b.picture, b.picture, b.picture);
        b.button->update();
    }
    convert_button->setEnabled(true);
    merge_button->setEnabled(true);
}

// The note where a copy would begin stands beside the range, between the end time and
// Convert, and takes the row's spare width (it wraps when the window is narrow).
void CMainWindow::place_copy_note() {
    // Does nothing when there is no copy note.
    if (copy_note) {
        ui->range_layout->insertWidget(ui->range_layout->indexOf(convert_button), copy_note, 1);
    }
}

void CMainWindow::set_up_slider() {
    position_slider->set_channel_bitmaps(IDB_CHANNEL, IDB_CHANNEL_RANGE);
    position_slider->set_thumb_bitmaps(IDB_THUMB, IDB_THUMB);
    position_slider->draw_focus_rect = false;
    // The slider has its own 0 to 1000 scale, and it starts at 0 and disabled.
    position_slider->set_range(0, 1000);
    position_slider->set_pos(0);
    position_slider->set_margins(0, 4, 4, 0);
    position_slider->setEnabled(false);
}

void CMainWindow::connect_handlers() {
    // Tab changes reach apply_mode only from here on; this connection is what first replaces the
    // hidden state set by bind_controls.
    connect(tab_mode, &QTabBar::currentChanged, this, [this] { apply_mode(); });
    // Queued: the grabber emits on its own thread.
    connect(picture_grabber.get(), &CPictureGrabber::answered, this, &CMainWindow::show_answer,
            Qt::QueuedConnection);
    connect(delete_button, &QPushButton::clicked, this, [this] { delete_selected_file(); });
    connect(convert_button, &QPushButton::clicked, this,
            [this] { job_launcher->launch_cut_job(); });
    connect(merge_button, &QPushButton::clicked, this,
            [this] { job_launcher->launch_merge_job(); });
    for (CControlButton* add : {add_button, open_file_button, add_file_button}) {
        connect(add, &QPushButton::clicked, this, [this] { add_files(); });
    }
    connect(play_button, &QPushButton::clicked, this, [this] { play_cut_source(); });
    connect(start_point_button, &QPushButton::clicked, this, [this] { set_start_point(); });
    connect(end_point_button, &QPushButton::clicked, this, [this] { set_end_point(); });
    // Every change counts, typed or set by the program.
    for (QLineEdit* edit : {start_time_edit, end_time_edit}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { update_cut_length(); });
        // editingFinished also fires when an edit loses the focus, which is why the destructor
        // disconnects both edits.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { apply_typed_time(edit); });
    }
    // Only the start time drives the copy note.
    connect(start_time_edit, &QLineEdit::textChanged, this, [this] { update_copy_note(); });
}

bool CMainWindow::event(QEvent* event) {
    // The slider reports through custom event types instead of signals; they are consumed here and
    // are not passed on to QDialog.
    if (event->type() == QEvent::Type(MSG_SLIDER_MOVING)) {
        on_slider_moving();
        return true;
    }
    if (event->type() == QEvent::Type(MSG_SLIDER_RELEASED)) {
        on_slider_released();
        return true;
    }
    return QDialog::event(event);
}

void CMainWindow::load_main_texts() {
    // Later lookups in main_texts, such as tooltips and messages, see this file's texts until load
    // runs again.
    main_texts.load(language_path());
    const auto text = [](TextKey key) { return qs(main_texts.get(key)); };
    start_label->setText(text(LABEL_START_TIME));
    end_label->setText(text(LABEL_END_TIME));
    length_label->setText(text(LABEL_LENGTH));
    int column = 0;
    for (const ListColumn& c : LIST_COLUMNS) {
        file_list->horizontalHeaderItem(column)->setText(text(c.heading));
        ++column;
    }
    tab_mode->setTabText(0, text(TAB_CUT));
    tab_mode->setTabText(1, text(TAB_MERGE));
    setWindowTitle(text(APP_NAME) + " " + text(APP_VERSION));
}

void CMainWindow::apply_mode() {
    // Index 0 is the cut tab and index 1 the merge tab, in the order init added them.
    const bool cut_mode = tab_mode->currentIndex() == 0;
    const int cut_controls[] = {IDC_CONVERT,    IDC_OPEN_FILE,   IDC_SLIDER,      IDC_START_POINT,
                                IDC_END_POINT,  IDC_START_LABEL, IDC_END_LABEL,   IDC_LENGTH_LABEL,
                                IDC_START_TIME, IDC_END_TIME,    IDC_LENGTH_TEXT, IDC_SLIDER_FRAME,
                                IDC_PREVIEW,    IDC_TIME_LABEL,  IDC_PLAY};
    const int merge_controls[] = {IDC_FILE_LIST, IDC_MERGE, IDC_DELETE, IDC_ADD_FILE};
    for (int id : cut_controls) {
        control(id)->setVisible(cut_mode);
    }
    for (int id : merge_controls) {
        control(id)->setVisible(!cut_mode);
    }
    // Add stays away once a file is loaded: Open file replaces it.
    add_button->setVisible(cut_mode && cut_source_path.empty());
    // Shown only in cut mode, and only when it exists.
    if (copy_note) {
        copy_note->setVisible(cut_mode);
    }
}

QString CMainWindow::show_tooltip_text(QWidget* widget) const {
    const QVariant id = widget ? widget->property("controlId") : QVariant();
    // A widget without a controlId property, or one belonging to another window, gets no text.
    if (!id.isValid() || widget->window() != this) {
        return {};
    }
    const std::optional<TextKey> key = hint_key(id.toInt());
    // An id that has no hint, or a hint missing from the language file, gives an empty text, which
    // hides the tooltip.
    return key ? qs(main_texts.get(*key)) : QString();
}

void CMainWindow::delete_selected_file() {
    // Only the first selected row is removed, even when several are selected.
    int selected = -1;
    for (int row = 0; row < file_list->rowCount(); ++row) {
        if (file_list->selectionModel()->isRowSelected(row, QModelIndex())) {
            selected = row;
            break;
        }
    }
    if (selected < 0) {
        return;
    }
    file_list->removeRow(selected);
    // Repainted at once so the removed row disappears before the new selection is set.
    file_list->viewport()->repaint();
    const int rows = file_list->rowCount();
    if (rows == 0) {
        return;
    }
    // Selects the row now at the same index, or the new last row when the last one went: deleting
    // row 4 of rows 0 to 4 selects row 3.
    const int next = std::min(selected, rows - 1);
    const QModelIndex index = file_list->model()->index(next, 0);
    file_list->selectionModel()->select(index,
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current index without changing the selection that was just made.
    file_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    file_list->setFocus();
}

bool CMainWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Non-widgets and widgets outside this window pass through untouched.
    if (!widget || (widget != this && !isAncestorOf(widget))) {
        return QDialog::eventFilter(watched, event);
    }
    // Drops are checked before anything else, and a handled drop ends the event here.
    if (handle_file_drop(event)) {
        return true;
    }
    // The preview is told of its new size, but the resize event itself goes on to its normal
    // handling.
    if (watched == preview_area && event->type() == QEvent::Resize) {
        preview_resized();
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys typed into a line edit are never offered to the preview key handler.
        if (!qobject_cast<QLineEdit*>(watched) && handle_preview_key(key)) {
            return true;
        }
        switch (key->key()) {
            // Delete is consumed for every widget of this window and acts on the list's first
            // selected row.
            case Qt::Key_Delete:
                delete_selected_file();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Enter ends typing in a time edit (and never closes the window).
                if (watched == start_time_edit || watched == end_time_edit) {
                    apply_typed_time(static_cast<QLineEdit*>(watched));
                }
                return true;
            // Consumed, so QDialog never sees Escape and does not reject the window.
            case Qt::Key_Escape:
                return true;
            default:
                break;
        }
    } else if (event->type() == QEvent::ToolTip) {
        const QString text = show_tooltip_text(const_cast<QWidget*>(widget));
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text,
                               const_cast<QWidget*>(widget));
        }
        // A tooltip event is consumed whether a text was shown or hidden, so Qt's own tooltip
        // never appears.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CMainWindow::start_window_drag(const QPoint& point) {
    window_drag.start(point);
}

void CMainWindow::mousePressEvent(QMouseEvent* event) {
    // A left press on the window's own surface starts a window drag and is not passed on.
    if (event->button() == Qt::LeftButton) {
        start_window_drag(event->position().toPoint());
        return;
    }
    QDialog::mousePressEvent(event);
}

void CMainWindow::mouseMoveEvent(QMouseEvent* event) {
    // The dialog's own handling runs only when window_drag reports that it did not take the move.
    if (!window_drag.mouse_move(event)) QDialog::mouseMoveEvent(event);
}

void CMainWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (!window_drag.mouse_release(event)) QDialog::mouseReleaseEvent(event);
}

void CMainWindow::closeEvent(QCloseEvent* event) {
    // While files are being added the close is put off: the flag asks for a close once adding
    // ends, and this close event is ignored.
    if (adding_files) {
        close_after_adding = true;
        event->ignore();
        return;
    }
    // A running job is asked to stop; its runner finishes the output and is waited for
    // when the window goes.
    job_launcher->stop_job();
    // done(Accepted) ends the dialog with the Accepted result before the close is accepted.
    done(QDialog::Accepted);
    event->accept();
}
