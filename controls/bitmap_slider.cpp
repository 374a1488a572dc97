#include "controls/bitmap_slider.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <algorithm>

#include "controls/bitmap_resources.h"
#include "controls/mem_dc.h"
#include "controls/slider_messages.h"

CBitmapSlider::CBitmapSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Every paint covers the whole control from the stored pictures.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CBitmapSlider::set_channel_bitmaps(int normal_id, int range_id) {
    channel_bitmap = load_bitmap(normal_id).convertToFormat(QImage::Format_RGB32);
    if (channel_bitmap.isNull()) {
        return false;
    }
    channel_range_bitmap = load_bitmap(range_id).convertToFormat(QImage::Format_RGB32);
    if (channel_range_bitmap.isNull()) {
        channel_bitmap = QImage();
        return false;
    }
    control_width = channel_bitmap.width();
    control_height = channel_bitmap.height();
    resize(control_width, control_height);
    return true;
}

bool CBitmapSlider::set_thumb_bitmaps(int normal_id, int drag_id) {
    thumb_bitmap = load_bitmap(normal_id).convertToFormat(QImage::Format_RGB32);
    if (thumb_bitmap.isNull()) {
        thumb_mask = QImage();
        return false;
    }
    thumb_mask = make_transparency_mask(thumb_bitmap);
    thumb_drag_bitmap = load_bitmap(drag_id).convertToFormat(QImage::Format_RGB32);
    if (thumb_drag_bitmap.isNull()) {
        thumb_bitmap = QImage();
        thumb_mask = QImage();
        thumb_drag_mask = QImage();
        return false;
    }
    thumb_drag_mask = make_transparency_mask(thumb_drag_bitmap);
    thumb_width = thumb_bitmap.width();
    thumb_height = thumb_bitmap.height();
    if (channel_bitmap.isNull()) {
        control_width = width();
        control_height = height();
    }
    return true;
}

QImage CBitmapSlider::make_transparency_mask(QImage& picture) {
    QImage mask(picture.size(), QImage::Format_RGB32);
    if (picture.isNull()) {
        return mask;
    }
    const QRgb key = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        auto* pic = reinterpret_cast<QRgb*>(picture.scanLine(y));
        auto* bits = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const bool transparent = pic[x] == key;
            bits[x] = transparent ? 0xFFFFFFFFu : 0xFF000000u;
            if (transparent) {
                pic[x] = 0xFF000000u;
            }
        }
    }
    return mask;
}

void CBitmapSlider::draw_with_mask(QImage& frame, int x, int y, const QImage& picture,
                                   const QImage& mask) {
    for (int py = 0; py < picture.height(); ++py) {
        const int fy = y + py;
        if (fy < 0 || fy >= frame.height() || py >= mask.height()) {
            continue;
        }
        auto* dst = reinterpret_cast<QRgb*>(frame.scanLine(fy));
        const auto* pic = reinterpret_cast<const QRgb*>(picture.constScanLine(py));
        const auto* bits = reinterpret_cast<const QRgb*>(mask.constScanLine(py));
        for (int px = 0; px < picture.width() && px < mask.width(); ++px) {
            const int fx = x + px;
            if (fx < 0 || fx >= frame.width()) {
                continue;
            }
            dst[fx] = (dst[fx] & bits[px]) | pic[px];
        }
    }
}

void CBitmapSlider::set_pos(int p) {
    pos = std::max(std::min(p, max_pos), min_pos);
    update();
}

void CBitmapSlider::set_range_start_mark(int p) {
    range_start_mark = std::max(std::min(p, max_pos), min_pos);
    update();
}

void CBitmapSlider::set_range_end_mark(int p) {
    range_end_mark = std::max(std::min(p, max_pos), min_pos);
    update();
}

int CBitmapSlider::pos_to_pixel(int p) const {
    const double travel = control_width - margin_right - thumb_width - margin_left;
    const double span = max_pos - min_pos;
    const int offset = span == 0 ? 0 : static_cast<int>((p - min_pos) / span * travel);
    return margin_left + offset + thumb_width / 2;
}

int CBitmapSlider::pixel_to_pos(int x) const {
    const double travel = control_width - margin_right - thumb_width - margin_left;
    if (travel == 0) {
        return min_pos;
    }
    return static_cast<int>((x - thumb_width / 2 - margin_left) / travel * (max_pos - min_pos) +
                            min_pos);
}

void CBitmapSlider::post_to_parent(int message) {
    if (QWidget* target = parentWidget()) {
        QCoreApplication::postEvent(target,
                                    new CSliderEvent(message, property("controlId").toInt(), pos));
    }
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Qt keeps the mouse with this widget until the button is released.
    setFocus(Qt::MouseFocusReason);
    dragging = true;
    const int x = event->position().toPoint().x();
    const int d = x - pos_to_pixel(pos);
    grab_offset = std::abs(d) <= thumb_width / 2 ? d : 0;
    move_thumb_to(x);
    update();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging) {
        move_thumb_to(event->position().toPoint().x());
    }
}

void CBitmapSlider::move_thumb_to(int x) {
    int v = x - grab_offset;
    v = std::max(v, margin_left + thumb_width / 2);
    v = std::min(v, control_width - margin_right - thumb_width / 2);
    // Compared with the drawn centre, not the mouse: the position rounds down, so the
    // thumb may sit a pixel left of the mouse.
    if (v == pos_to_pixel(pos)) {
        return;
    }
    pos = std::max(std::min(pixel_to_pos(v), max_pos), min_pos);
    update();
    post_to_parent(MSG_SLIDER_MOVING);
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    dragging = false;
    update();
    post_to_parent(MSG_SLIDER_RELEASED);
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event) {
    int next = 0;
    switch (event->key()) {
        case Qt::Key_PageUp:
            next = pos - page_step;
            break;
        case Qt::Key_PageDown:
            next = pos + page_step;
            break;
        case Qt::Key_End:
            next = max_pos;
            break;
        case Qt::Key_Home:
            next = min_pos;
            break;
        case Qt::Key_Left:
        case Qt::Key_Up:
            next = pos - 1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            next = pos + 1;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    set_pos(next);
    post_to_parent(MSG_SLIDER_RELEASED);
}

void CBitmapSlider::focusInEvent(QFocusEvent* event) {
    has_focus = true;
    update();
    QWidget::focusInEvent(event);
}

void CBitmapSlider::focusOutEvent(QFocusEvent* event) {
    has_focus = false;
    update();
    QWidget::focusOutEvent(event);
}

void CBitmapSlider::draw_channel(QImage& frame) {
    if (channel_bitmap.isNull()) {
        return;
    }
    QPainter painter(&frame);
    const int w = control_width;
    const int h = control_height;
    auto outside = [&](int from, int to) {
        painter.drawImage(QRect(from, 0, to - from, h), channel_bitmap,
                          QRect(from, 0, to - from, h));
    };
    auto inside = [&](int from, int to) {
        painter.drawImage(QRect(from, 0, to - from, h), channel_range_bitmap,
                          QRect(from, 0, to - from, h));
    };
    if (channel_range_bitmap.isNull()) {
        outside(0, w);
        return;
    }
    const int s = pos_to_pixel(range_start_mark);
    const int e = pos_to_pixel(range_end_mark);
    // A mark at either end of the range runs the inside span to the control's edge.
    const bool start_at_edge = range_start_mark == 0;
    if (range_mark_mode == MARKS_START && !start_at_edge) {
        outside(0, s);
        inside(s, w);
    } else if (range_mark_mode == MARKS_BOTH) {
        // End Point before the start leaves the end mark left of the start mark; the
        // range is still the stretch between the two, whichever is left.
        const int low_mark = std::min(range_start_mark, range_end_mark);
        const int high_mark = std::max(range_start_mark, range_end_mark);
        const int low = low_mark == 0 ? 0 : std::min(s, e);
        const int high = high_mark == max_pos ? w : std::max(s, e);
        if (low > 0) {
            outside(0, low);
        }
        if (high < w) {
            outside(high, w);
        }
        inside(low, high);
    } else {
        inside(0, w);
    }
}

void CBitmapSlider::paintEvent(QPaintEvent*) {
    QWidget* background_source = parentWidget() ? parentWidget() : this;
    CMemDC mem(this, background_source->palette().color(background_source->backgroundRole()));
    QImage& frame = mem.image();
    draw_channel(frame);
    if (!thumb_bitmap.isNull()) {
        const bool use_drag = dragging && !thumb_drag_bitmap.isNull();
        draw_with_mask(frame, pos_to_pixel(pos) - thumb_width / 2, margin_top,
                       use_drag ? thumb_drag_bitmap : thumb_bitmap, thumb_mask);
    }
    if (draw_focus_rect && has_focus) {
        QPainter painter(&frame);
        QPen pen(Qt::black, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    mem.copy_to_screen();
}
