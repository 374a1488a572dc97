/*
 * Keeps the picture last given, unscaled, plus a copy scaled for the last paint. draw_picture and
 * show_no_picture switch between a picture and a text and repaint at once. paintEvent fits the
 * picture into the inner area's device pixels and reuses the scaled copy while that size holds.
 * picture_area uses the same fitted_rect as paintEvent, so both agree on where the picture lies.
 */
#include "preview/preview_frame.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

CPreviewFrame::CPreviewFrame(QWidget* parent) : QFrame(parent) {
    // Black inside the border, also before the first picture and around every picture.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
}

void CPreviewFrame::draw_picture(const QImage& picture) {
    if (picture.isNull()) {
        return;
    }
    given = picture;
    text.clear();
    // Dropping the cached copy makes paintEvent scale the new picture even when it has the old
    // one's size; otherwise the size check would keep painting the old pixels.
    scaled = QImage();
    ++draw_count;
    // repaint paints before returning, unlike update, so the new picture is on screen when
    // draw_picture returns.
    repaint();
}

void CPreviewFrame::show_no_picture(const QString& shown_text) {
    given = QImage();
    scaled = QImage();
    text = shown_text;
    repaint();
}

QSize CPreviewFrame::picture_pixels() const {
    const QSizeF inner = QSizeF(contentsRect().size()) * devicePixelRatioF();
    // Rounded down so the fitted picture never exceeds the area: at ratio 1.5 a 101-pixel-wide
    // area is 151.5 device pixels, taken as 151.
    return QSize(static_cast<int>(std::floor(inner.width())),
                 static_cast<int>(std::floor(inner.height())));
}

QRect CPreviewFrame::fitted_rect(QSize inner) const {
    if (given.isNull() || inner.isEmpty()) {
        return {};
    }
    const QSize fit = given.size().scaled(inner, Qt::KeepAspectRatio);
    // Centres the fit: a 1920×1080 picture in 800×600 fits at 800×450 and sits at (0, 75), leaving
    // black bars of 75 above and below.
    return QRect(QPoint((inner.width() - fit.width()) / 2, (inner.height() - fit.height()) / 2),
                 fit);
}

QRectF CPreviewFrame::picture_area() const {
    const qreal ratio = devicePixelRatioF();
    const QRect device = fitted_rect(picture_pixels());
    if (device.isEmpty()) {
        return {};
    }
    // Dividing by the ratio turns device pixels back into widget coordinates, offset by the corner
    // inside the border.
    return QRectF(QPointF(contentsRect().topLeft()) + QPointF(device.topLeft()) / ratio,
                  QSizeF(device.size()) / ratio);
}

void CPreviewFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inner = contentsRect();
    painter.fillRect(inner, Qt::black);
    if (!given.isNull()) {
        // Scaled to the pixels of the device painted on, so a screen at twice the
        // density gets a picture twice as sharp instead of one blown up.
        const qreal ratio = painter.device()->devicePixelRatioF();
        const QSizeF device_inner = QSizeF(inner.size()) * ratio;
        const QRect place = fitted_rect(QSize(static_cast<int>(std::floor(device_inner.width())),
                                              static_cast<int>(std::floor(device_inner.height()))));
        if (place.isEmpty()) {
            return;
        }
        if (scaled.size() != place.size()) {
            // A picture already at the fitted size is used as it is, sparing a smooth scale that
            // would change nothing.
            scaled =
                given.size() == place.size()
                    ? given
                    : given.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        QImage at_device = scaled;
        // With the ratio set, drawImage draws the copy at place.size() divided by the ratio in
        // logical pixels, one image pixel per device pixel.
        at_device.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(inner.topLeft()) + QPointF(place.topLeft()) / ratio, at_device);
    } else if (!text.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, text);
    }
}
