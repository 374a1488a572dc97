// The preview of cut mode and the cut range: slider steps to pictures and times, the
// Start Point and End Point buttons, and the length of typed ranges.
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "app/main_window.h"
#include "app/platform_services.h"
#include "controls/bitmap_slider.h"
#include "engine/jpeg_still.h"
#include "preview/cut_range.h"
#include "preview/picture_grabber.h"
#include "preview/preview_frame.h"
#include "preview/preview_position.h"
#include "preview/time_text.h"

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

bool CMainWindow::cut_source_is_loaded() const {
    return !cut_source_path.empty() && cut_source_facts.path == cut_source_path;
}

void CMainWindow::request_picture(double position_s) {
    preview_position_s = position_s;
    // The grab runs on the grabber's thread; the picture arrives in show_grabbed_picture.
    picture_requested =
        picture_grabber->request(cut_source_path, position_s, STILL_WIDTH, STILL_HEIGHT);
}

void CMainWindow::show_grabbed_picture(quint64 serial, const QImage& picture) {
    picture_answered = std::max(picture_answered, serial);
    // A file without a picture at that place (a sound file) leaves the last picture
    // shown; so does a grab overtaken by a newer one that is shown already.
    if (picture.isNull() || serial < picture_drawn) {
        return;
    }
    picture_drawn = serial;
    preview_area->draw_picture(picture);
}

void CMainWindow::on_slider_moving() {
    // Steps queued before a running add ended belong to the file it replaces.
    if (adding_files || !cut_source_is_loaded()) {
        return;
    }
    const SliderTime at = slider_time(position_slider->get_pos(), cut_source_facts.duration_us);
    preview_pos_ms = at.pos_ms;
    time_label->setText(qs(time_label_text(at.pos_ms, at.dur_ms)));
    request_picture(at.t_s);
}

void CMainWindow::load_cut_preview() {
    if (!cut_source_is_loaded()) {
        return;
    }
    request_picture(0.0);

    // The whole file is the range until the user marks one.
    const int64_t dur_ms = cut_source_facts.duration_us / 1000;
    const int64_t s_ms = 0;
    const int64_t e_ms = dur_ms;
    const RangeMarks marks = range_marks(s_ms, e_ms, dur_ms);
    position_slider->set_range_start_mark(
        static_cast<int>(std::clamp<int64_t>(marks.start, 0, 1000)));
    position_slider->set_range_end_mark(static_cast<int>(std::clamp<int64_t>(marks.end, 0, 1000)));

    start_time_edit->setText(qs(format_time_text(clamp_ms32(s_ms))));
    end_time_edit->setText(qs(format_time_text(clamp_ms32(e_ms))));
    length_text->setText(qs(format_time_text(clamp_ms32(e_ms - s_ms))));
    time_label->setText(qs(time_label_text(clamp_ms32(s_ms), clamp_ms32(e_ms))));
    position_slider->setEnabled(true);
}

void CMainWindow::play_cut_source() {
    platform().shell_open(cut_source_path);
}

void CMainWindow::set_start_point() {
    if (cut_source_path.empty()) {
        return;
    }
    position_slider->set_range_start_mark(position_slider->get_pos());
    position_slider->range_mark_mode = MARKS_START;
    position_slider->update();
    const int64_t duration_us = cut_source_is_loaded() ? cut_source_facts.duration_us : 0;
    const RangeTexts texts = start_point_texts(preview_pos_ms, duration_us);
    start_time_edit->setText(qs(texts.start));
    end_time_edit->setText(qs(texts.end));
    length_text->setText(qs(texts.length));
}

void CMainWindow::set_end_point() {
    if (cut_source_path.empty()) {
        return;
    }
    position_slider->set_range_end_mark(position_slider->get_pos());
    position_slider->range_mark_mode = MARKS_BOTH;
    position_slider->update();
    const RangeTexts texts = end_point_texts(preview_pos_ms, start_time_edit->text().toStdString());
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
