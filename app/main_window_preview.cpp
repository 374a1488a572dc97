// The preview of cut mode and the cut range: slider steps to stills and times, the
// Start Point and End Point buttons, and the length of typed ranges.
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "app/app_paths.h"
#include "app/platform_services.h"
#include "app/velmora_dlg.h"
#include "controls/bitmap_slider.h"
#include "engine/preview_grabber.h"
#include "preview/cut_range.h"
#include "preview/preview_frame.h"
#include "preview/preview_position.h"
#include "preview/time_text.h"

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

bool CVelmoraDlg::cut_source_is_probed() {
    if (!media_job || cut_source_path.empty()) {
        return false;
    }
    // The probe and the grabber use the record the worker of a stopped job may still hold.
    job_launcher->wait_for_worker();
    // Files added in merge mode are probed into the same record; the preview and the
    // range belong to the cut source, so its facts come back before they are used.
    if (media_job->probe_path != cut_source_path) {
        media_job->probe_path = cut_source_path;
        if (probe_input(media_job.get()) < 0) {
            return false;
        }
    }
    return true;
}

void CVelmoraDlg::request_still() {
    preview_still_file = executable_dir_sep() + "image.jpg";
    media_job->still_path = preview_still_file;
    grab_preview_still(media_job.get());
    draw_preview_still();
}

void CVelmoraDlg::on_slider_moving() {
    // Steps queued before a running add ended belong to the file it replaces.
    if (adding_files || !cut_source_is_probed()) {
        return;
    }
    media_job->current_file = 0;
    const SliderTime at = slider_time(position_slider->get_pos(), media_job->duration_us);
    preview_pos_ms = at.pos_ms;
    time_label->setText(qs(time_label_text(at.pos_ms, at.dur_ms)));
    media_job->range_start_s[0] = at.t_s;
    request_still();
}

void CVelmoraDlg::draw_preview_still() {
    preview_area->draw_still(preview_still_file);
}

void CVelmoraDlg::load_cut_preview() {
    if (!media_job) {
        return;
    }
    media_job->current_file = 0;
    media_job->range_start_s[0] = 0.0;
    request_still();

    const int64_t dur_ms = media_job->duration_us / 1000;
    const int64_t s_ms = media_job->range_start_us / 1000;
    const int64_t e_ms = media_job->range_end_us / 1000;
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

void CVelmoraDlg::play_cut_source() {
    platform().shell_open(cut_source_path);
}

void CVelmoraDlg::set_start_point() {
    if (cut_source_path.empty()) {
        return;
    }
    position_slider->set_range_start_mark(position_slider->get_pos());
    position_slider->range_mark_mode = MARKS_START;
    position_slider->update();
    const int64_t duration_us = cut_source_is_probed() ? media_job->duration_us : 0;
    const RangeTexts texts = start_point_texts(preview_pos_ms, duration_us);
    start_time_edit->setText(qs(texts.start));
    end_time_edit->setText(qs(texts.end));
    length_text->setText(qs(texts.length));
}

void CVelmoraDlg::set_end_point() {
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

void CVelmoraDlg::update_cut_length() {
    length_text->setText(qs(cut_length_text(start_time_edit->text().toStdString(),
                                            end_time_edit->text().toStdString())));
}
