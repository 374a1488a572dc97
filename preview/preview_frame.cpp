#include "preview/preview_frame.h"

#include <QPainter>

namespace {

// Stretched, not letter-boxed: the preview picture is always 320 x 240.
QImage stretched(const QImage& picture, QSize size) {
    return picture.isNull() ? QImage()
                            : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

CPreviewFrame::CPreviewFrame(QWidget* parent) : QFrame(parent) {}

void CPreviewFrame::draw_picture(const QImage& picture) {
    if (picture.isNull()) {
        return;
    }
    given = picture;
    shown = stretched(given, size());
    ++draw_count;
    repaint();
}

void CPreviewFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    shown = stretched(given, size());
}

void CPreviewFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!shown.isNull()) {
        QPainter painter(this);
        painter.drawImage(0, 0, shown);
    }
}
