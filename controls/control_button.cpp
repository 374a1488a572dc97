#include "controls/control_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVector>

#include "controls/bitmap_resources.h"

namespace {
// Rectangles gathered before they are merged into the region, to keep each merge small.
constexpr int RECTS_PER_MERGE = 2000;
}  // namespace

CControlButton::CControlButton(QWidget* parent) : QPushButton(parent) {
    setMouseTracking(true);
    setAutoDefault(false);
    setFlat(true);
}

void CControlButton::set_button_images(int normal_id, int pressed_id, int hover_id) {
    normal_image = load_bitmap(normal_id);
    pressed_image = load_bitmap(pressed_id);
    hover_image = load_bitmap(hover_id);
}

QRegion CControlButton::region_from_picture(const QImage& source) {
    const QImage picture = source.convertToFormat(QImage::Format_RGB32);
    QRegion result;
    QVector<QRect> rects;
    rects.reserve(RECTS_PER_MERGE);
    auto merge = [&] {
        QRegion part;
        part.setRects(rects.constData(), static_cast<int>(rects.size()));
        result = result.united(part);
        rects.clear();
    };
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int x = 0;
        while (x < picture.width()) {
            while (x < picture.width() && (row[x] & 0xFFFFFFu) == 0xFFFFFFu) {
                ++x;
            }
            const int start = x;
            while (x < picture.width() && (row[x] & 0xFFFFFFu) != 0xFFFFFFu) {
                ++x;
            }
            if (x > start) {
                rects.append(QRect(start, y, x - start, 1));
                if (rects.size() == RECTS_PER_MERGE) {
                    merge();
                }
            }
        }
    }
    if (!rects.isEmpty()) {
        merge();
    }
    return result;
}

void CControlButton::shape_from_bitmap(int id) {
    const QImage picture = load_bitmap(id);
    if (!picture.isNull()) {
        shape_from_image(picture);
    }
}

void CControlButton::shape_from_image(const QImage& picture) {
    const QRegion shape = region_from_picture(picture);
    // Qt reads an empty mask as "no mask"; an all-white picture must instead leave
    // nothing of the button to see or click.
    empty_shape = shape.isEmpty();
    setAttribute(Qt::WA_TransparentForMouseEvents, empty_shape);
    if (empty_shape) {
        clearMask();
    } else {
        setMask(shape);
    }
    update();
}

bool CControlButton::hitButton(const QPoint& pos) const {
    if (empty_shape) {
        return false;
    }
    return mask().isEmpty() ? rect().contains(pos) : mask().contains(pos);
}

void CControlButton::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_mouse) {
        tracking_mouse = true;
        // The hover look follows once the mouse has rested a moment, as the
        // desktop's own hover report does.
        QTimer::singleShot(1, this, [this] {
            if (tracking_mouse && underMouse()) {
                hovering = true;
                update();
            }
        });
    }
    QPushButton::mouseMoveEvent(event);
}

void CControlButton::leaveEvent(QEvent* event) {
    hovering = false;
    tracking_mouse = false;
    update();
    QPushButton::leaveEvent(event);
}

void CControlButton::paintEvent(QPaintEvent*) {
    if (empty_shape) {
        return;
    }
    QPainter painter(this);
    // Pictures are copied at their own size and cut at the button's rectangle.
    const QRect area = rect();
    painter.drawImage(area.topLeft(), hovering ? hover_image : normal_image, area);
    if (isDown()) {
        painter.drawImage(area.topLeft(), pressed_image, area);
    }
}
