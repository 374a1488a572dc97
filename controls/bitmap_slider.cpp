/*
 * Implements a slider drawn from resource pictures: a channel, an optional range picture shown
 * between range marks, and a thumb with a drag picture whose key-coloured background is masked
 * out. Positions map to pixel columns across the travel between the margins. Mouse and key input
 * clamp the position to the range and post slider events to the parent. Channel pictures are
 * restretched to the width on each resize. Each paint composes the channel, ticks, thumb and focus
 * rectangle in an off-screen image and then copies it to the screen.
 */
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
    // Strong focus lets both clicks and Tab give the slider the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    // Every paint covers the whole control from the stored pictures.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CBitmapSlider::set_channel_bitmaps(int normal_id, int range_id) {
    // The range picture is cleared first so that any failure leaves both channel pictures null,
    // and the shown copies are then restretched from the nulls.
    channel_range_bitmap = QImage();
    channel_bitmap = load_bitmap(normal_id).convertToFormat(QImage::Format_RGB32);
    if (channel_bitmap.isNull()) {
        stretch_channels();
        return false;
    }
    channel_range_bitmap = load_bitmap(range_id).convertToFormat(QImage::Format_RGB32);
    if (channel_range_bitmap.isNull()) {
        channel_bitmap = QImage();
        stretch_channels();
        return false;
    }
    // The height is the picture's for good; the width is a starting size a layout
    // may change.
    setFixedHeight(channel_bitmap.height());
    resize(channel_bitmap.width(), channel_bitmap.height());
    control_width = width();
    control_height = height();
    stretch_channels();
    updateGeometry();
    return true;
}

QImage CBitmapSlider::stretch_channel(const QImage& picture, int width) {
    if (picture.isNull() || width <= 0 || width == picture.width()) {
        return picture;
    }
    // The ends kept unscaled are at most CHANNEL_END columns and at most half of either width, so
    // the two ends never overlap. For example, a 100-wide picture stretched to 8 columns keeps 4
    // columns from each end when CHANNEL_END is at least 4, with nothing between them.
    const int end = std::min({CHANNEL_END, picture.width() / 2, width / 2});
    const int h = picture.height();
    QImage out(width, h, picture.format());
    QPainter painter(&out);
    painter.drawImage(QRect(0, 0, end, h), picture, QRect(0, 0, end, h));
    painter.drawImage(QRect(width - end, 0, end, h), picture,
                      QRect(picture.width() - end, 0, end, h));
    const QRect middle(end, 0, picture.width() - 2 * end, h);
    const QRect target(end, 0, width - 2 * end, h);
    // When the ends take up the whole picture or the whole target, no middle is drawn.
    if (middle.width() > 0 && target.width() > 0) {
        painter.drawImage(target, picture, middle);
    }
    return out;
}

void CBitmapSlider::stretch_channels() {
    // The shown copies follow width(), so they must be rebuilt whenever the width or a picture
    // changes.
    channel_shown = stretch_channel(channel_bitmap, width());
    channel_range_shown = stretch_channel(channel_range_bitmap, width());
}

void CBitmapSlider::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The position mapping and the channel drawing read these cached sizes, so they are refreshed
    // before the stretch.
    control_width = width();
    control_height = height();
    stretch_channels();
}

QSize CBitmapSlider::sizeHint() const {
    return channel_bitmap.isNull() ? QSize(thumb_width * 4, thumb_height) : channel_bitmap.size();
}

QSize CBitmapSlider::minimumSizeHint() const {
    const int ends = channel_bitmap.isNull() ? 0 : 2 * CHANNEL_END;
    const int h = channel_bitmap.isNull() ? thumb_height : channel_bitmap.height();
    // The width leaves at least one pixel of travel beyond the thumb and the margins, so travel()
    // stays positive at the minimum size.
    return QSize(std::max(ends, margin_left + thumb_width + margin_right + 1), h);
}

bool CBitmapSlider::set_thumb_bitmaps(int normal_id, int drag_id) {
    // RGB32 lets the mask code read and write one QRgb word per pixel.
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
    control_width = width();
    control_height = height();
    return true;
}

QImage CBitmapSlider::make_transparency_mask(QImage& picture) {
    QImage mask(picture.size(), QImage::Format_RGB32);
    if (picture.isNull()) {
        return mask;
    }
    // The top-left pixel is the key colour. Matching pixels become white in the mask and opaque
    // black in the picture itself, and all other pixels become opaque black in the mask. In
    // draw_with_mask, dst AND mask OR picture then keeps the background where the key colour was
    // and puts the picture's colour everywhere else.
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
        // Rows and columns outside the frame or beyond the mask are skipped, so a thumb partly off
        // the control is clipped instead of being written out of bounds.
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

int CBitmapSlider::limited(int p) const {
    // min is taken before max, so as long as max_pos is at least min_pos, which set_range keeps,
    // the result lies in [min_pos, max_pos].
    return std::max(std::min(p, max_pos), min_pos);
}

void CBitmapSlider::set_pos(int p) {
    pos = limited(p);
    update();
}

void CBitmapSlider::set_range_start_mark(int p) {
    range_start_mark = limited(p);
    update();
}

void CBitmapSlider::set_range_end_mark(int p) {
    range_end_mark = limited(p);
    update();
}

void CBitmapSlider::set_range(int min, int max) {
    min_pos = min;
    // A max below min collapses the range to one position; for example, set_range(10, 5) gives
    // 10..10.
    max_pos = std::max(min, max);
    pos = limited(pos);
    range_start_mark = limited(range_start_mark);
    range_end_mark = limited(range_end_mark);
    update();
}

void CBitmapSlider::set_ticks(std::vector<int> positions) {
    // Sorted so that tick_columns can drop a tick that falls too close to the previously kept one.
    std::sort(positions.begin(), positions.end());
    tick_positions = std::move(positions);
    update();
}

int CBitmapSlider::travel() const {
    // The pixel columns the thumb centre can cross; this is zero or negative when the control is
    // narrower than the thumb and margins together.
    return control_width - margin_right - thumb_width - margin_left;
}

// Positions may run to hundreds of millions (milliseconds of a long film): products
// of a position span and a pixel count need 64 bits, and whole numbers keep every
// pixel's position exact where floating point would drift by one.
int CBitmapSlider::pos_to_pixel(int p) const {
    const int64_t span = int64_t(max_pos) - min_pos;
    const int64_t length = travel();
    // Example: with range 0..1000, travel 200, margin_left 2 and thumb_width 10, position 500
    // gives 500*200/1000 = 100, so pixel 2+100+5 = 107. Integer division rounds down here, so a
    // position lands on the pixel at or left of its exact place.
    const int64_t offset = span == 0 ? 0 : (int64_t(p) - min_pos) * length / span;
    return margin_left + static_cast<int>(offset) + thumb_width / 2;
}

int CBitmapSlider::pixel_to_pos(int x) const {
    const int64_t span = int64_t(max_pos) - min_pos;
    const int64_t length = travel();
    if (length <= 0) {
        return min_pos;
    }
    const auto position = [this](int64_t offset) {
        // Clamped to the int range, since a pixel beyond the travel, scaled by a large span, can
        // fall outside it.
        return static_cast<int>(std::clamp<int64_t>(offset + min_pos, INT32_MIN, INT32_MAX));
    };
    // Rounded up: where positions are at least as many as pixels, the position's own
    // pixel is then x itself; rounded down it would fall a pixel short of the mouse.
    const int64_t scaled = (int64_t(x) - thumb_width / 2 - margin_left) * span;
    // Ceiling division for positive remainders. With the numbers above, x 107 scales to 100*1000 =
    // 100000, so up is 500, whose pixel is 107, and it is returned at once.
    const int up = position(scaled / length + (scaled % length > 0 ? 1 : 0));
    if (pos_to_pixel(up) == x) {
        return up;
    }
    // Fewer positions than pixels: x lies between the pixels of two neighbours.
    const int down = position(int64_t(up) - min_pos - 1);
    // Example with span 10, travel 200 and zero margins and thumb: x 15 scales to 150, up is 1 at
    // pixel 20, and down is 0 at pixel 0. Since 5 < 15, up is chosen; a tie goes to down.
    return pos_to_pixel(up) - x < x - pos_to_pixel(down) ? up : down;
}

std::vector<int> CBitmapSlider::tick_columns() const {
    std::vector<int> columns;
    for (int p : tick_positions) {
        if (p < min_pos || p > max_pos) {
            continue;
        }
        const int x = pos_to_pixel(p);
        // Ticks fewer than MIN_TICK_GAP columns from the last kept one are dropped, so the
        // leftmost tick of a cluster is kept.
        if (columns.empty() || x >= columns.back() + MIN_TICK_GAP) {
            columns.push_back(x);
        }
    }
    return columns;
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
    // Grabbing the thumb away from its centre keeps that offset so the thumb does not jump under
    // the mouse; a click elsewhere centres the thumb on the mouse.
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
    // Clamped to the centre pixels the thumb can take, which are the two ends of the travel.
    v = std::min(v, control_width - margin_right - thumb_width / 2);
    // Compared with the drawn centre, not the mouse: the position rounds down, so the
    // thumb may sit a pixel left of the mouse.
    if (v == pos_to_pixel(pos)) {
        return;
    }
    pos = limited(pixel_to_pos(v));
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
    // A key move posts only the released message, with no moving message before it; set_pos has
    // already clamped any overshoot past either end.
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
    // Both channel pictures are stretched to the control's width, so the same columns of either
    // one line up.
    auto outside = [&](int from, int to) {
        painter.drawImage(QRect(from, 0, to - from, h), channel_shown,
                          QRect(from, 0, to - from, h));
    };
    auto inside = [&](int from, int to) {
        painter.drawImage(QRect(from, 0, to - from, h), channel_range_shown,
                          QRect(from, 0, to - from, h));
    };
    if (channel_range_bitmap.isNull()) {
        outside(0, w);
        return;
    }
    const int s = pos_to_pixel(range_start_mark);
    const int e = pos_to_pixel(range_end_mark);
    // A mark at either end of the range runs the inside span to the control's edge.
    const bool start_at_edge = range_start_mark == min_pos;
    if (range_mark_mode == MARKS_START && !start_at_edge) {
        outside(0, s);
        inside(s, w);
    } else if (range_mark_mode == MARKS_BOTH) {
        // End Point before the start leaves the end mark left of the start mark; the
        // range is still the stretch between the two, whichever is left.
        const int low_mark = std::min(range_start_mark, range_end_mark);
        const int high_mark = std::max(range_start_mark, range_end_mark);
        // Example: with marks 300 and 100 in range 0..1000, low comes from the pixel of 100 and
        // high from the pixel of 300. A low mark equal to the minimum runs the inside span to
        // column 0.
        const int low = low_mark == min_pos ? 0 : std::min(s, e);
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

void CBitmapSlider::draw_ticks(QImage& frame) const {
    // Ticks are clipped at the frame's bottom edge; a frame no taller than TICK_TOP gets none.
    const int bottom = std::min(TICK_TOP + TICK_LENGTH, frame.height());
    for (int x : tick_columns()) {
        if (x < 0 || x >= frame.width()) {
            continue;
        }
        for (int y = TICK_TOP; y < bottom; ++y) {
            reinterpret_cast<QRgb*>(frame.scanLine(y))[x] = TICK_COLOUR;
        }
    }
}

void CBitmapSlider::paintEvent(QPaintEvent*) {
    // The background colour given to CMemDC is the parent's background-role colour, or this
    // widget's own when it has no parent.
    QWidget* background_source = parentWidget() ? parentWidget() : this;
    CMemDC mem(this, background_source->palette().color(background_source->backgroundRole()));
    QImage& frame = mem.image();
    draw_channel(frame);
    draw_ticks(frame);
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
