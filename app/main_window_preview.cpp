// The preview of cut mode and the cut range. Positions are picture times: the slider
// counts milliseconds, and the time label, the thumb once a drag rests, and Start Point
// and End Point all take the time of the picture on screen. A drag shows key pictures at
// once (decoded alone, fast) and the exact picture when it rests; keys step through the
// pictures from the one shown.
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

#include "app/localisation.h"
#include "app/main_window.h"
#include "app/platform_services.h"
#include "app/text_keys.h"
#include "controls/bitmap_slider.h"
#include "engine/key_index.h"
#include "preview/cut_range.h"
#include "preview/picture_grabber.h"
#include "preview/preview_frame.h"
#include "preview/preview_position.h"
#include "preview/time_text.h"

namespace {

// How long a drag rests before the exact picture replaces the key picture: long enough
// not to decode whole groups for positions the mouse only passes, short enough to feel
// like an answer to stopping.
constexpr int SETTLE_MS = 150;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

void CMainWindow::set_up_preview() {
    settle_timer = new QTimer(this);
    settle_timer->setSingleShot(true);
    settle_timer->setInterval(SETTLE_MS);
    connect(settle_timer, &QTimer::timeout, this, [this] { settle_preview(); });
    key_indexer = std::make_unique<CKeyIndexer>();
    copy_note = new QLabel(slider_frame);
    copy_note->setObjectName("copy_note");
    copy_note->setWordWrap(true);
}

bool CMainWindow::cut_source_is_loaded() const {
    return !cut_source_path.empty() && cut_source_facts.path == cut_source_path;
}

bool CMainWindow::preview_pending() const {
    return picture_answered < picture_requested || (settle_timer && settle_timer->isActive());
}

QSize CMainWindow::preview_box() const {
    return preview_area->picture_pixels();
}

void CMainWindow::ask_key_picture(int32_t position_ms) {
    picture_requested =
        picture_grabber->key_picture_at(cut_source_path, position_ms, preview_box());
}

void CMainWindow::ask_exact_picture(int32_t position_ms) {
    settle_timer->stop();
    picture_requested = picture_grabber->picture_at(cut_source_path, position_ms, preview_box());
}

void CMainWindow::ask_steps(int count, bool by_key) {
    // Steps go from the exact picture of the thumb: a key picture a drag left on screen
    // is first replaced by it.
    if (settle_timer->isActive() || !shown_preview.exact) {
        ask_exact_picture(position_slider->get_pos());
    }
    picture_requested = by_key ? picture_grabber->key_step(cut_source_path, count, preview_box())
                               : picture_grabber->step(cut_source_path, count, preview_box());
}

void CMainWindow::settle_preview() {
    if (!cut_source_is_loaded() || !cut_source_facts.has_video()) {
        return;
    }
    ask_exact_picture(position_slider->get_pos());
}

void CMainWindow::preview_resized() {
    // The picture is made at the frame's own pixels: a frame that changed size gets the
    // picture again at its new size once the resizing rests.
    if (shown_preview.picture && cut_source_is_loaded() && cut_source_facts.has_video() &&
        !position_slider->is_dragging()) {
        settle_timer->start();
    }
}

void CMainWindow::show_time_label() {
    const int32_t dur_ms = slider_end(cut_source_facts.duration_us);
    time_label->setText(
        qs(time_label_text(preview_pos_ms, dur_ms, shown_preview.picture && shown_preview.key,
                           main_texts.get(PREVIEW_KEY_PICTURE))));
}

void CMainWindow::show_answer(const PictureAnswer& answer) {
    picture_answered = std::max(picture_answered, answer.serial);
    // An answer for a file no longer loaded, or overtaken by one already shown, is left.
    if (answer.path != cut_source_path || answer.serial < picture_drawn) {
        return;
    }
    if (!answer.ok()) {
        // A file that gives no picture at all says so instead of keeping another's.
        if (!shown_preview.picture) {
            preview_area->show_no_picture(qs(main_texts.get(PREVIEW_NO_PICTURE)));
        }
        return;
    }
    picture_drawn = answer.serial;
    preview_area->draw_picture(answer.image);
    shown_preview = {true, answer.time_us, answer.duration_us, answer.key, answer.exact};
    preview_pos_ms = picture_position(answer.time_us);
    show_time_label();
    // The thumb goes to the exact picture's time, unless a newer ask is on its way (the
    // drag went on).
    if (answer.exact && answer.serial == picture_requested && !settle_timer->isActive()) {
        position_slider->set_pos(preview_pos_ms);
    }
}

void CMainWindow::on_slider_moving() {
    // Steps queued before a running add ended belong to the file it replaces.
    if (adding_files || !cut_source_is_loaded()) {
        return;
    }
    const int32_t pos = position_slider->get_pos();
    if (!cut_source_facts.has_video()) {
        preview_pos_ms = pos;
        show_time_label();
        return;
    }
    ask_key_picture(pos);
    settle_timer->start();
}

void CMainWindow::on_slider_released() {
    if (adding_files || !cut_source_is_loaded()) {
        return;
    }
    if (!cut_source_facts.has_video()) {
        preview_pos_ms = position_slider->get_pos();
        show_time_label();
        return;
    }
    // Let go: no need to wait for the rest. A thumb the slider moved by itself elsewhere
    // than the picture shown (and no picture on its way) is settled too.
    if (settle_timer->isActive() ||
        (!preview_pending() && position_slider->get_pos() != preview_pos_ms)) {
        settle_preview();
    }
}

void CMainWindow::show_key_index(const std::string& path, const KeyIndex& index) {
    if (path != cut_source_path || !index.ok()) {
        return;
    }
    key_times_us = index.key_times_us;
    key_times_path = path;
    picture_grabber->set_key_times(path, key_times_us);
    std::vector<int> ticks;
    ticks.reserve(key_times_us.size());
    const int32_t end = slider_end(cut_source_facts.duration_us);
    for (const int64_t key : key_times_us) {
        ticks.push_back(std::clamp(picture_position(key), 0, end));
    }
    position_slider->set_ticks(std::move(ticks));
    update_copy_note();
}

void CMainWindow::update_copy_note() {
    if (!copy_note) {
        return;
    }
    if (!cut_source_is_loaded() || key_times_path != cut_source_path) {
        copy_note->clear();
        return;
    }
    const CopyStart copy =
        copy_start_of(parse_time_text(start_time_edit->text().toStdString()), key_times_us);
    copy_note->setText(qs(copy_note_text(copy, main_texts.get(NOTE_COPY_BEGINS),
                                         main_texts.get(NOTE_COPY_AT_START))));
}

void CMainWindow::load_cut_preview() {
    if (!cut_source_is_loaded()) {
        return;
    }
    // A new file starts at its beginning: position, picture, marks and key pictures.
    settle_timer->stop();
    const int32_t end = slider_end(cut_source_facts.duration_us);
    position_slider->set_range(0, end);
    position_slider->set_pos(0);
    position_slider->set_ticks({});
    key_times_us.clear();
    key_times_path.clear();
    shown_preview = {};
    preview_pos_ms = 0;
    picture_drawn = picture_requested;
    if (cut_source_facts.has_video()) {
        ask_exact_picture(0);
        const std::string path = cut_source_path;
        key_indexer->start(path, {{}, [this, path](const KeyIndex& index) {
                                      // Back to the window's thread; a window gone by then
                                      // takes nothing (the indexer is waited for before).
                                      QMetaObject::invokeMethod(
                                          this,
                                          [this, path, index] { show_key_index(path, index); },
                                          Qt::QueuedConnection);
                                  }});
    } else {
        key_indexer->cancel();
        preview_area->show_no_picture(qs(main_texts.get(PREVIEW_NO_PICTURE)));
    }

    // The whole file is the range until the user marks one.
    set_range_marks(0, end, position_slider->range_mark_mode);
    start_time_edit->setText(qs(format_time_text(0)));
    end_time_edit->setText(qs(format_time_text(end)));
    length_text->setText(qs(format_time_text(end)));
    show_time_label();
    position_slider->setEnabled(true);
    update_copy_note();
}

void CMainWindow::set_range_marks(int32_t start_ms, int32_t end_ms, int mode) {
    const RangeMarks marks =
        range_marks(start_ms, end_ms, slider_end(cut_source_facts.duration_us));
    position_slider->set_range_start_mark(marks.start);
    position_slider->set_range_end_mark(marks.end);
    position_slider->range_mark_mode = mode;
    position_slider->update();
}

void CMainWindow::play_cut_source() {
    platform().shell_open(cut_source_path);
}

void CMainWindow::set_start_point() {
    if (cut_source_path.empty()) {
        return;
    }
    const int64_t duration_us = cut_source_is_loaded() ? cut_source_facts.duration_us : 0;
    position_slider->set_range_start_mark(
        range_marks(preview_pos_ms, 0, slider_end(duration_us)).start);
    position_slider->range_mark_mode = MARKS_START;
    position_slider->update();
    const RangeTexts texts = start_point_texts(preview_pos_ms, duration_us);
    start_time_edit->setText(qs(texts.start));
    end_time_edit->setText(qs(texts.end));
    length_text->setText(qs(texts.length));
}

void CMainWindow::set_end_point() {
    if (cut_source_path.empty()) {
        return;
    }
    // The picture on screen is the last one kept: the range ends where the next begins.
    const int32_t end_ms = shown_preview.picture
                               ? end_after_picture(shown_preview.time_us, shown_preview.duration_us)
                               : preview_pos_ms;
    const RangeTexts texts =
        end_point_texts(preview_pos_ms, end_ms, start_time_edit->text().toStdString());
    const int32_t last = slider_end(cut_source_is_loaded() ? cut_source_facts.duration_us : 0);
    position_slider->set_range_end_mark(range_marks(0, end_ms, last).end);
    position_slider->range_mark_mode = MARKS_BOTH;
    position_slider->update();
    if (texts.start_changes) {
        start_time_edit->setText(qs(texts.start));
    }
    end_time_edit->setText(qs(texts.end));
    length_text->setText(qs(texts.length));
}

void CMainWindow::update_cut_length() {
    length_text->setText(qs(cut_length_text(start_time_edit->text().toStdString(),
                                            end_time_edit->text().toStdString())));
}

void CMainWindow::apply_typed_time(QLineEdit* edit) {
    // Leaving an edit that was not typed into changes nothing.
    if (!edit->isModified()) {
        return;
    }
    edit->setModified(false);
    if (!cut_source_is_loaded()) {
        return;
    }
    const int32_t start_ms = parse_time_text(start_time_edit->text().toStdString());
    const int32_t end_ms = parse_time_text(end_time_edit->text().toStdString());
    set_range_marks(start_ms, end_ms, MARKS_BOTH);
    if (!cut_source_facts.has_video()) {
        return;
    }
    // The start shows its own picture; an end shows the last picture it keeps.
    const int32_t end = slider_end(cut_source_facts.duration_us);
    const int32_t at = edit == start_time_edit ? start_ms : end_ms - 1;
    position_slider->set_pos(std::clamp(at, 0, end));
    ask_exact_picture(std::clamp(at, 0, end));
}

void CMainWindow::move_start_to(int32_t start_ms) {
    if (!cut_source_is_loaded()) {
        return;
    }
    start_time_edit->setText(qs(format_time_text(start_ms)));
    const int32_t end_ms = parse_time_text(end_time_edit->text().toStdString());
    set_range_marks(start_ms, end_ms, MARKS_BOTH);
    if (cut_source_facts.has_video()) {
        position_slider->set_pos(start_ms);
        ask_exact_picture(start_ms);
    }
}

bool CMainWindow::handle_preview_key(QKeyEvent* event) {
    if (merge_mode() || !cut_source_is_loaded() || !position_slider->isEnabled()) {
        return false;
    }
    // Keys typed into a time edit are the edit's.
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        return false;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool shift = mods == Qt::ShiftModifier;
    const int key = event->key();
    if ((key == Qt::Key_I || key == Qt::Key_O) && (plain || shift)) {
        if (key == Qt::Key_I) {
            set_start_point();
        } else {
            set_end_point();
        }
        return true;
    }
    if (!cut_source_facts.has_video() || !(plain || shift)) {
        return false;
    }
    const int32_t end = slider_end(cut_source_facts.duration_us);
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            ask_steps(-1, shift);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            ask_steps(1, shift);
            return true;
        case Qt::Key_Home:
            ask_exact_picture(0);
            return true;
        case Qt::Key_End:
            ask_exact_picture(end);
            return true;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // From the picture on screen, or from the thumb while a drag shows key pictures.
            const int32_t from = shown_preview.exact && !settle_timer->isActive()
                                     ? preview_pos_ms
                                     : position_slider->get_pos();
            ask_exact_picture(page_target(from, key == Qt::Key_PageUp ? -1 : 1, end));
            return true;
        }
        default:
            return false;
    }
}
